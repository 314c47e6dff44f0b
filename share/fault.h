// Faults of the program itself, not of its input: an entry point handed an
// operation number it does not know, a table row registered twice or out of
// range. The program writes one line to the door log and goes on (the call
// does nothing); the test build (xybor_seamed) aborts instead, so that a test
// that reaches the fault fails at the spot.
#pragma once

// Logs "<entry>: unknown operation <operation>" (or aborts, see above).
void unknown_operation(const char* entry, int operation);
// Logs the line as given (or aborts, see above).
void program_fault(const char* line);
// true: faults abort the program; set by the test build at start.
void set_faults_abort(bool abort_on_fault);
