/*
 * Writes the loaded content to the game directory, as one table per schema entry and one file per
 * screen. table_records turns each kind of content into rows keyed by field name, and write_table
 * puts them into the schema's fields through the table library. write_game_directory runs this for
 * all tables, shuts the library down and then stamps the release date into the DBF headers. A
 * failing table does not stop the others, but the result is false and no date is stamped.
 */
#include "tools/xybor_data/writer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/table/d4.h"
#include "tools/xybor_data/rules.h"

namespace xybor::content {
namespace fs = std::filesystem;

std::string upper(std::string s) {
  // The inner cast matters for bytes above 127: as a negative char they would be undefined input
  // to toupper.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

namespace {

std::string one(char c) { return std::string(1, c); }

}  // namespace

// The keys must equal the schema's field names, such as "zone7"; write_table looks values up by
// them, and a field it does not find stays blank.
std::vector<std::map<std::string, std::string>> table_records(const Content& c, const TableDef& t) {
  std::vector<std::map<std::string, std::string>> out;
  if (t.name == "talk") {
    std::vector<const Text*> texts;
    for (const auto& text : c.talk.texts) texts.push_back(&text);
    // Sorts pointers, so the set keeps its file order. Numbers are unique within it, which leaves
    // only one possible result.
    std::sort(texts.begin(), texts.end(), [](const Text* a, const Text* b) { return a->number < b->number; });
    // Each line becomes a record of its own under the same number, and only the order of the
    // records keeps the lines of a text in sequence.
    for (const Text* text : texts)
      for (const auto& line : text->lines)
        out.push_back({{"t_number", std::to_string(text->number)}, {"t_talk", line}});
  } else if (t.name == "zone") {
    // The layout is turned sideways: record i holds cell i of every zone, one zone per field. Each
    // zone must therefore have its full kZoneCells cells.
    out.resize(kZoneCells);
    for (int z = 1; z <= kZones; ++z)
      for (int i = 0; i < kZoneCells; ++i)
        out[i]["zone" + std::to_string(z)] = one(c.world.zones[z].cells[i]);
  } else if (t.name == "mission") {
    const int layouts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 75, 97, 98};
    out.resize(kMissionRecords);
    for (int n : layouts) {
      const std::string k = std::to_string(n);
      // Mission records count from 1, the vector from 0, hence r - 1 below.
      for (int r = 1; r <= kMissionRecords; ++r) {
        const MissionCell cell = mission_cell(c.missions, n, r);
        auto& rec = out[r - 1];
        rec["mitem" + k] = one(cell.glyph);
        rec["mroom_id" + k] = one(cell.room);
        rec["mitem_id" + k] = one(cell.item);
      }
    }
  } else if (t.name == "droid") {
    // Without droid designs no rows are made, and the table is still created, empty.
    if (c.droids.present) {
      out.resize(kDroidCells);
      for (int d = 1; d <= kDroidDesigns; ++d)
        for (int i = 0; i < kDroidCells; ++i) out[i]["droid" + std::to_string(d)] = one(c.droids.design[d][i]);
    }
  } else {
    // Other tables take their rows from the record files; several files for one table are joined
    // in the order they were loaded.
    for (const auto& rf : c.records)
      if (rf.table == t.name)
        for (const auto& r : rf.records) out.push_back(r.values);
  }
  return out;
}

namespace {

// The DBF header carries the date of the last update; the game directory
// carries the release's date instead of the day of the build, so that two
// builds of the same content are the same bytes.
void stamp_date(const fs::path& dbf, int year, int month, int day) {
  std::fstream f(dbf, std::ios::in | std::ios::out | std::ios::binary);
  if (!f) return;
  // The header stores the year less 1900 in one byte: 1995 becomes 95. release_date admits years
  // up to 2155, which gives 255, the most that fits.
  const char date[3] = {static_cast<char>(year - 1900), static_cast<char>(month), static_cast<char>(day)};
  // Byte 0 of the header is the file type; the date follows in bytes 1 to 3.
  f.seekp(1);
  f.write(date, 3);
}

bool write_table(CODE4& code, const Content& c, const TableDef& t, const fs::path& dir, Diags& diags) {
  const std::string base = upper(t.name);
  // Clears all three files, so that no index or memo file stays behind when the table no longer
  // has tags or memo fields. Errors are ignored, as a first build has nothing to remove.
  for (const char* ext : {".DBF", ".CDX", ".FPT"}) {
    std::error_code ec;
    fs::remove(dir / (base + ext), ec);
  }
  std::vector<std::string> names, tag_names, tag_exprs;
  std::vector<FIELD4INFO> fields;
  // The field entries hold bare pointers into these strings. All names are therefore collected
  // before the first c_str(), because a growing vector would move them, and they must live until
  // d4create returns.
  for (const auto& f : t.fields) names.push_back(f.name);
  for (size_t i = 0; i < t.fields.size(); ++i)
    fields.push_back({names[i].c_str(), t.fields[i].type, t.fields[i].length, t.fields[i].decimals});
  // The entry with a null name ends the list for d4create; the tags are closed the same way.
  fields.push_back({nullptr, 0, 0, 0});
  std::vector<TAG4INFO> tags;
  for (const auto& tag : t.tags) {
    tag_names.push_back(tag.name);
    tag_exprs.push_back(upper(tag.field));
  }
  for (size_t i = 0; i < t.tags.size(); ++i) tags.push_back({tag_names[i].c_str(), tag_exprs[i].c_str(), nullptr, 0, t.tags[i].descending ? 1 : 0});
  tags.push_back({nullptr, nullptr, nullptr, 0, 0});
  const std::string path = (dir / base).string();
  // Resets the error code, which is tested again after closing, so that one table's failure is not
  // charged to the next.
  e4set(&code, 0);
  DATA4* data = d4create(&code, path.c_str(), fields.data(), t.tags.empty() ? nullptr : tags.data());
  if (!data) {
    diags.add(path + ".DBF", 0, 0, std::string("cannot be created: ") + e4text_last(&code));
    return false;
  }
  std::vector<FIELD4*> handles;
  for (const auto& f : t.fields) handles.push_back(d4field(data, f.name.c_str()));
  for (const auto& rec : table_records(c, t)) {
    d4append_start(data, 0);
    // Starts each record blank, so a field without a value in the row holds blanks.
    d4blank(data);
    for (size_t i = 0; i < t.fields.size(); ++i) {
      auto it = rec.find(t.fields[i].name);
      if (it == rec.end() || !handles[i]) continue;
      if (t.fields[i].type == 'N') f4assign_long(handles[i], std::strtol(it->second.c_str(), nullptr, 10));
      else if (t.fields[i].type == 'M') f4memo_assign(handles[i], it->second.c_str());
      else f4assign(handles[i], it->second.c_str());
    }
    if (d4append(data) < 0) {
      diags.add(path + ".DBF", 0, 0, std::string("cannot be written: ") + e4text_last(&code));
      d4close(data);
      return false;
    }
  }
  // Closing can still write buffered data, so an error may first show up here.
  if (d4close(data) < 0 || code.error_code < 0) {
    diags.add(path + ".DBF", 0, 0, std::string("cannot be written: ") + e4text_last(&code));
    return false;
  }
  return true;
}

// The release date: the shipped maint record's date, when it has one.
bool release_date(const Content& c, int& y, int& m, int& d) {
  for (const auto& rf : c.records)
    if (rf.table == "maint" && !rf.records.empty()) {
      const auto& v = rf.records.front().values;
      // A missing field reads as 0, which the ranges below refuse for year, month and day alike.
      auto get = [&](const char* f) { auto it = v.find(f); return it == v.end() ? 0 : std::atoi(it->second.c_str()); };
      y = get("m_year"), m = get("m_month"), d = get("m_day");
      return y >= 1900 && y < 2156 && m >= 1 && m <= 12 && d >= 1 && d <= 31;
    }
  return false;
}

}  // namespace

bool write_game_directory(const Content& c, const std::string& out_dir, Diags& diags) {
  const fs::path dir(out_dir);
  std::error_code ec;
  fs::create_directories(dir, ec);
  // Decides by the outcome rather than by ec, so a directory that exists already is fine.
  if (!fs::is_directory(dir)) {
    diags.add(out_dir, 0, 0, "the game directory cannot be created: " + ec.message());
    return false;
  }
  CODE4 code;
  if (d4init(&code) < 0) {
    diags.add(out_dir, 0, 0, "the table store cannot start");
    return false;
  }
  code.access_mode = OPEN4DENY_RW;
  code.read_only = 0;
  bool ok = true;
  // write_table stands left of the &&, so it runs even when an earlier table has failed, and one
  // build reports all failing tables.
  for (const auto& t : c.schema.tables) ok = write_table(code, c, t, dir, diags) && ok;
  // The tables must be closed before stamping, or the library could still write to the headers
  // afterwards.
  d4close_all(&code);
  d4init_undo(&code);
  int y, m, d;
  // y, m and d have no values until release_date sets them, so they are used only when it
  // succeeds. Otherwise the headers keep the date the library wrote.
  if (ok && release_date(c, y, m, d))
    for (const auto& t : c.schema.tables) stamp_date(dir / (upper(t.name) + ".DBF"), y, m, d);
  for (const auto& s : c.screens) {
    const fs::path file = dir / s.name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(s.bytes.data(), static_cast<std::streamsize>(s.bytes.size()));
    // A file that could not be opened is caught here too, since the stream is then already in a
    // failed state.
    if (!out) {
      diags.add(file.string(), 0, 0, "cannot be written");
      ok = false;
    }
  }
  return ok;
}

}  // namespace xybor::content
