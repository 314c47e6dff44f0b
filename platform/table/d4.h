// The table store's binding: the small C-style interface through which the
// game reaches its shared xBase tables (FoxPro 2.x DBF, FPT memo and
// structural CDX files).
//
// Promises:
//  - d4open finds "players" as PLAYERS.DBF (names matched without regard to
//    case) with its structural PLAYERS.CDX and, for memo tables, PLAYERS.FPT.
//  - A changed record is written, with every tag brought up to date, before
//    the table moves (d4top, d4go, d4skip, d4seek...) and at flush and close.
//  - Locks are POSIX record locks at the FoxPro offsets; a refused lock is
//    retried once a second, without limit when lock_attempts is WAIT4EVER.
//  - Seeks answer 0 (found, on the match), 2 (not found, on the next higher
//    key) or 3 (not found, at end of file). A character seek compares only as
//    many characters as the text has.
//  - Errors set code->error_code to a negative e4... value and, for opens,
//    describe the file and the reason (e4text_last).
// Nothing here knows the game.
#pragma once

#include <cstddef>

struct DATA4;
struct FIELD4;
struct TAG4;
struct CODE4_ENGINE;

// Access modes for CODE4::access_mode.
enum { OPEN4DENY_NONE = 0, OPEN4DENY_RW = 1 };
// lock_attempts value: retry without limit.
enum { WAIT4EVER = -1 };

// Results and error codes.
enum {
  r4success = 0,
  r4found = 0,
  r4after = 2,
  r4eof = 3,
  r4bof = 4,
  r4locked = 50,
  e4open = -60,
  e4create = -70,
  e4read = -110,
  e4write = -120,
  e4data = -200,   // a damaged DBF or FPT
  e4index = -300,  // a damaged CDX
  e4field = -210,  // no such field
  e4tag = -310,    // no such tag
  e4lock = -50,
  e4memory = -920,
  e4parm = -930,
};

struct CODE4 {
  int access_mode = OPEN4DENY_NONE;  // OPEN4DENY_RW: exclusive opening
  int read_lock = 0;                 // lock records while reading them
  int lock_attempts = WAIT4EVER;     // attempts before a lock fails, once a second
  int read_only = 0;                 // open tables read-only
  int error_code = 0;                // last error, negative; 0 none
  int auto_open = 1;                 // open the structural CDX with the table
  int safety = 1;                    // d4create refuses to replace an existing table
  CODE4_ENGINE* engine = nullptr;    // owned by the table store
};

// Descriptions for d4create (tables and tags are made by tools and tests).
struct FIELD4INFO {
  const char* name;
  char type;  // 'C', 'N', 'M'
  int len;
  int dec;
};
struct TAG4INFO {
  const char* name;        // tag name, up to 10 characters
  const char* expression;  // a field name
  const char* filter;      // nullptr: every record
  int unique;
  int descending;
};

int d4init(CODE4* code);
int d4init_undo(CODE4* code);
// Ends the program (after printing the error on the console and in the
// error hook) when code->error_code is negative; otherwise returns 0.
int e4exit_test(CODE4* code);
int e4set(CODE4* code, int new_code);  // returns the previous code
const char* e4text(int error_code);
const char* e4text_last(CODE4* code);  // the last error with file and reason
// Called by e4exit_test with the full message before the program ends; the
// door kit installs one that writes its log. Default: standard error.
void e4set_exit_hook(void (*hook)(const char* message));
// Called once, with the file and the reason, when the file system holding
// a table stops answering (a network file system's server gone); the
// program's own ending belongs there. Default: none, the operation fails.
void e4set_unreachable_hook(void (*hook)(const char* message));

DATA4* d4open(CODE4* code, const char* name);
// What the open of a table for writing mended in its files, naming the
// file ("" when nothing): a header count raised to the records the file
// holds; a file cut short, whose whole records stay, whose piece of a record
// cut short is put aside in NAME.CUT, whose header then counts the records
// it holds.
const char* d4mended(DATA4* data);
// Checks that a table's file holds its records as its header says: none
// cut short, as many as the header counts, and that its index opens; the
// files are only read. 0 when so; otherwise e4data (a damaged table),
// e4index (an index that cannot be read) or the error of the open, with
// what is wrong for e4text_last.
int d4check_records(CODE4* code, const char* name);
DATA4* d4create(CODE4* code, const char* name, const FIELD4INFO* fields,
                const TAG4INFO* tags);  // arrays end with a null name
int d4close(DATA4* data);
int d4close_all(CODE4* code);
const char* d4alias(DATA4* data);

FIELD4* d4field(DATA4* data, const char* name);
int d4num_fields(DATA4* data);
FIELD4* d4field_j(DATA4* data, int j);  // 1-based
TAG4* d4tag(DATA4* data, const char* name);
TAG4* d4tag_next(DATA4* data, TAG4* tag);  // nullptr starts; nullptr ends
void d4tag_select(DATA4* data, TAG4* tag);  // nullptr: record order
TAG4* d4tag_selected(DATA4* data);

int d4top(DATA4* data);
int d4bottom(DATA4* data);
// With read_lock on and a limited lock_attempts, a record whose lock stays
// refused (another program is writing it) is not read: r4locked, and the
// table stays on the record it was on.
int d4go(DATA4* data, long recno);
int d4skip(DATA4* data, long n);
int d4eof(DATA4* data);
int d4bof(DATA4* data);
long d4recno(DATA4* data);
long d4reccount(DATA4* data);
// The record count as this host last saw the table file's size: the same
// as d4reccount on a local disk; on a network file system without asking
// the server, and so perhaps short of another host's appends of the last
// moment (a second on GlusterFS). For a look that is repeated often and
// may learn of a new record a little late.
long d4reccount_seen(DATA4* data);
int d4deleted(DATA4* data);

int d4seek(DATA4* data, const char* text);
int d4seek_double(DATA4* data, double value);

// Field access. f4str's buffer is shared and valid until the next call.
char* f4str(FIELD4* field);
void f4ncpy(FIELD4* field, char* buf, unsigned n);  // at most n-1, terminated
int f4int(FIELD4* field);
long f4long(FIELD4* field);
double f4double(FIELD4* field);
void f4assign(FIELD4* field, const char* text);  // cut or blank-padded
void f4assign_int(FIELD4* field, int value);
void f4assign_long(FIELD4* field, long value);
void f4assign_double(FIELD4* field, double value);
int f4memo_assign(FIELD4* field, const char* text);
char* f4memo_str(FIELD4* field);
const char* f4name(FIELD4* field);
char f4type(FIELD4* field);
int f4len(FIELD4* field);
int f4decimals(FIELD4* field);

int d4append_start(DATA4* data, int use_memo_entries);
void d4blank(DATA4* data);
int d4append(DATA4* data);
void d4delete(DATA4* data);
void d4recall(DATA4* data);
int d4pack(DATA4* data);
int d4reindex(DATA4* data);

// Writes the current record's change, and a change held by d4hold.
int d4flush(DATA4* data);
int d4flush_data(DATA4* data);
// Keeps the current record's change aside rather than writing it: the
// table may then move and read other records without writing it, and it
// is written by the next d4flush (d4flush_data, d4close, d4pack,
// d4reindex), wherever the table stands then, with that write's locks and
// errors; a failed write drops it as a failed d4flush does, a lock that
// stays refused keeps it held. Until then the record is, for this program,
// the record as changed: a move back to it (any move) makes the change
// current again, to be written as any change of the current record. One
// record's change is held at a time: holding another writes the first. 0,
// or the error of that write.
int d4hold(DATA4* data);
// Holds the table's append lock (the one every append takes) until
// d4unlock: appends of other programs wait meanwhile, so this program's
// appends lie together, and a d4reccount taken under it counts only whole
// groups of another program's appends. 0, or r4locked when it stayed refused.
int d4lock_append(DATA4* data);
// Writes a changed record and gives back a d4lock_append.
int d4unlock(DATA4* data);
int d4refresh(DATA4* data);

// Reading what other programs write, for a program that looks at a few
// records of a large shared table often.
// The record numbers of the entries of the numeric tag `tag` whose key is
// `value`, in tag order, read from the index alone (no record is read and
// the table does not move); at most `max` of them go to `recnos`. Returns
// how many entries there are, or a negative error.
long d4tag_recnos(DATA4* data, TAG4* tag, double value, long* recnos, long max);
// Makes record recno current, read without a lock: a record is taken when
// two reads of it agree, or when one read equals the record as this table
// last took it so, so that one another program is writing at that moment is
// never taken half old and half new. On a file system other hosts share,
// whose writes reach this host only with a lock (NFS, SMB), the record is
// read under its lock, taken without waiting. r4locked when it kept changing or its
// lock stayed refused (the table stays where it was), r4eof for a record
// the file does not hold.
int d4go_whole(DATA4* data, long recno);
// Reads the records `recnos` (any order) for the next d4go_whole of each,
// neighbouring records with one read, so that a program about to look at
// several records pays for one read of each run of them rather than one of
// each record: d4go_whole takes the bytes read here as its first read. They
// serve until the table is read otherwise (any other move); a program that
// waits between the records it looks at (for a key) calls it with none to
// drop them. Where records are read under their locks (d4go_whole) nothing
// is read ahead. The read of the index's change counter, which the next
// d4tag_recnos needs, starts at the same time and goes on meanwhile. 0, or
// a negative error.
int d4read_ahead(DATA4* data, const long* recnos, long n);

// What keeps the file system holding dir from sharing tables with other
// hosts (a network file system mounted so that record locks stay on this
// host, or that reads other hosts' writes late), naming the mount option
// that mends it; "" when nothing is known to be wrong.
const char* d4sharing_fault(const char* dir);

// Utilities.
void u4ncpy(char* to, const char* from, unsigned n);  // at most n-1, terminated
void c4trim_n(char* text, int n);                      // drop trailing blanks
int c4atoi(const char* text, int len);
long c4atol(const char* text, int len);
int date4dow(const char* date_ccyymmdd);  // 1 Sunday ... 7 Saturday; 0 bad date
