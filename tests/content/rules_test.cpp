// Each rule of the content check, broken once in a copy of the shipped
// content: the check must name the file, line and column and say what.
#include <gtest/gtest.h>

#include <functional>

#include "tests/content/fixture.h"

namespace xybor::content::testing {
namespace {

// Differs from 0, which is an asserted value: 0 stands for a finding about a whole file or a whole
// line.
constexpr int kAny = -1;

// One way to break the content and the finding that must follow. The place and the text must all
// belong to the same finding, so a case cannot pass on the line of one and the message of another.
struct BrokenCase {
  const char* name;
  // Edits the copy in place. It returns nothing, so a helper that fails inside it is noticed by
  // the test through the recorded fatal failure.
  std::function<void(ContentCopy&)> breakit;
  std::string file;  // relative to the content folder
  // Both count from 1, and columns count characters, not UTF-8 bytes.
  int line, column;  // kAny: not asserted
  std::string what;  // part of the message
};

// A final newline adds no empty line to the count, so the result is also the number of the last
// line of the file.
int line_count(const fs::path& p) { return static_cast<int>(split_lines(read_file(p)).size()); }

// Walls in every neighbour of the first free cell away from the rim of
// zone z's interior, leaving that cell enclosed.
void enclose_a_free_cell(ContentCopy& c, int z) {
  // Read once and not refreshed while cells are being changed. That is enough because the search
  // ends with the first cell it encloses.
  auto lines = split_lines(read_file(c.file(zone_path(z))));
  // Rows 4 to 13 and columns 5 to 48 keep each neighbour within rows 3 to 14 and columns 4 to 49,
  // so the walls never touch the frame or the cells beside it where the rim doors stand.
  for (int r = 4; r <= 13; ++r) {
    std::string row;
    int bad;
    // Turned into code page bytes first, so that row[col - 1] is the character of that column. In
    // UTF-8 a single frame picture takes three bytes and would shift the index.
    utf8_to_cp437(lines[r - 1], row, bad);
    for (int col = 5; col <= 48; ++col)
      if (row[col - 1] == ' ') {
        // All eight neighbours become wall, the diagonal ones too. The test on dr and dc leaves
        // out the middle cell, which must stay free for the check to find it out of reach.
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc)
            if (dr || dc) c.set_cell(zone_path(z), r + dr, col + dc, "▒");
        // One enclosed cell is enough. Going on would work from rows that no longer match the
        // file.
        return;
      }
  }
  // Reached when no row had a blank in the searched range. The case then stops as a failed setup
  // and not as a missing finding.
  FAIL() << "no free cell in zone " << z;
}

// The line of the shipped store file that sets `field` of item `item`.
int store_line(int item, const std::string& field) {
  // Reads the shipped file and not a copy, because the table of cases needs these line numbers
  // before any copy exists.
  const auto lines = split_lines(read_file(fs::path(XYBOR_CONTENT_DIR) / "tables/store.txt"));
  // True between the s_num line of the wanted item and the next "@". A field that stood above
  // s_num in its record would therefore not be found.
  bool in_item = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "@") in_item = false;
    // This comes before the field test, so that s_num itself can be looked up: on the line "s_num
    // 7" the flag turns true and the same line then matches. The 6 skips "s_num " with its blank.
    if (lines[i].rfind("s_num ", 0) == 0) in_item = std::stoi(lines[i].substr(6)) == item;
    // The blank after the name keeps a field from matching a longer name that starts with it. The
    // index counts from 0 and the result from 1.
    if (in_item && lines[i].rfind(field + " ", 0) == 0) return static_cast<int>(i) + 1;
  }
  // No line has the number 0, so it can say that the item or the field was not found. set_store
  // relies on that.
  return 0;
}

// Sets one field of one shipped store item.
void set_store(ContentCopy& c, int item, const std::string& field, const std::string& value) {
  // The line number comes from the shipped file but is used on the copy. They agree because
  // set_line replaces a line and neither adds nor removes one, which also lets a case call this
  // several times.
  const int line = store_line(item, field);
  // Leaves this function only. The test body asks for fatal failures after breakit and stops
  // there.
  ASSERT_GT(line, 0) << "item " << item << " has no " << field;
  c.set_line("tables/store.txt", line, field + " " + value);
}

// Filled before any test runs, so the calls of store_line and zone_path in the expectations read
// the shipped content at that time, while the lambdas run later on the copy. Where an expectation
// says store_line(..., "s_num") - 1 it means the line above s_num, the "@" that opens the record:
// findings about a whole record are placed there, findings about one field on the line of that
// field.
const BrokenCase kCases[] = {
    // Zone maps: size, glyphs, frame.
    {"zone_map_too_short", [](ContentCopy& c) {
       // Dropping the last of 16 lines leaves 15. join_lines ends each line with a newline again,
       // so the line count is all that is wrong.
       auto l = split_lines(read_file(c.file(zone_path(5))));
       l.pop_back();
       write_file(c.file(zone_path(5)), join_lines(l));
     }, zone_path(5), 0, 0, "must have 16 lines, this one has 15"},
    {"zone_line_too_narrow", [](ContentCopy& c) { c.set_line(zone_path(5), 4, std::string(50, '#')); },
     zone_path(5), 4, 0, "must have 54 characters, this one has 50"},
    {"glyph_outside_code_page", [](ContentCopy& c) { c.set_line(zone_path(5), 5, "│" + std::string(8, ' ') + "€"); },
     zone_path(5), 5, 10, "code page 437 lacks"},
    {"glyph_terminals_act_on", [](ContentCopy& c) { c.set_cell(zone_path(5), 5, 10, "◙"); },
     zone_path(5), 5, 10, "control code"},
    {"glyph_read_as_format", [](ContentCopy& c) { c.set_cell(zone_path(5), 5, 10, "%"); },
     zone_path(5), 5, 10, "format text"},
    {"glyph_of_hidden_item", [](ContentCopy& c) { c.set_cell(zone_path(5), 5, 10, "¶"); },
     zone_path(5), 5, 10, "key-quest item"},
    {"gap_in_frame", [](ContentCopy& c) { c.set_cell(zone_path(5), 7, 54, " "); },
     zone_path(5), 7, 54, "frame"},
    // Doors and arrivals.
    {"door_out_of_world", [](ContentCopy& c) { c.set_cell(zone_path(1), 2, 35, "/"); },
     zone_path(1), 2, 35, "lead out of the world"},
    {"door_out_of_world_right", [](ContentCopy& c) { c.set_cell(zone_path(95), 9, 53, "/"); },
     zone_path(95), 9, 53, "lead out of the world"},
    {"door_out_of_world_left", [](ContentCopy& c) { c.set_cell(zone_path(7), 9, 2, "/"); },
     zone_path(7), 9, 2, "lead out of the world"},
    {"door_out_of_world_bottom", [](ContentCopy& c) { c.set_cell(zone_path(100), 15, 35, "/"); },
     zone_path(100), 15, 35, "lead out of the world"},
    {"exit_cell_resumes_in_a_wall", [](ContentCopy& c) { c.set_cell(zone_path(11), 9, 52, "▒"); },
     zone_path(11), 9, 52, "resumes here, one cell inward"},
    {"rim_door_off_its_arrival_cell", [](ContentCopy& c) { c.set_cell(zone_path(5), 2, 20, "/"); },
     zone_path(5), 2, 20, "must stand at row 2, column 35"},
    {"arrival_cell_not_free", [](ContentCopy& c) { c.set_cell(zone_path(11), 9, 2, "▒"); },
     zone_path(11), 9, 2, "arrival cell of the door from zone 1 is not free"},
    {"start_cell_not_free", [](ContentCopy& c) { c.set_cell(zone_path(1), 4, 50, "■"); },
     zone_path(1), 4, 50, "cell 211"},
    {"center_door_missing", [](ContentCopy& c) { c.replace_all(zone_path(1), ">", "═"); },
     zone_path(1), 0, 0, "must hold the center door"},
    {"xybor_door_missing", [](ContentCopy& c) { c.replace_all(zone_path(42), "\\", "▓"); },
     zone_path(42), 0, 0, "must hold Dr. Xybor's door"},
    // Quest zones.
    {"quest_zone_without_room", [](ContentCopy& c) {
       // Blanks and ♦ both turn into wall, which brings the count in the message down to exactly
       // 0.
       c.replace_all(zone_path(21), " ", "▓");
       c.replace_all(zone_path(21), "♦", "▓");
     }, zone_path(21), 0, 0, "has only 0 free cells left of column 53"},
    {"quest_cell_out_of_reach", [](ContentCopy& c) { enclose_a_free_cell(c, 3); },
     zone_path(3), kAny, kAny, "cannot be reached with the keys below light green"},
    // Reachability and the order of the keys.
    {"zone_cut_off", [](ContentCopy& c) {
       // Zones are numbered down columns of ten: z + 1 lies below z, and z + 10 to its right. Zone
       // 100 is in the last row and the last column, so its neighbours are 99 above and 90 on the
       // left. Closing the bottom door of 99 and the right door of 90 takes away both ways in.
       c.set_cell(zone_path(99), 15, 35, "▒");
       c.set_cell(zone_path(90), 9, 53, "▒");
     }, zone_path(100), 0, 0, "zone 100 cannot be reached from zone 1"},
    {"first_quest_zone_cut_off", [](ContentCopy& c) { c.set_cell(zone_path(11), 9, 53, "▒"); },
     zone_path(21), 0, 0, "zone 21, which hides the red key's items, cannot be reached"},
    {"no_red_door_to_start_with", [](ContentCopy& c) {
       // Closes the bottom doors of zones 1 and 11. What is missing is a door somewhere in the
       // world and not a cell of one map, so the finding names the folder "zones" with line and
       // column 0.
       c.set_cell(zone_path(1), 15, 35, "■");
       c.set_cell(zone_path(11), 15, 35, "■");
     }, "zones", 0, 0, "with the keys below red, no red droid door can be reached"},
    {"one_way_door_into_a_dead_end", [](ContentCopy& c) { c.set_cell(zone_path(11), 9, 2, " "); },
     zone_path(11), kAny, kAny, "without keys but cannot walk back to zone 1"},
    {"xybor_door_walled_in", [](ContentCopy& c) {
       // The door itself stays on the map. Were it gone, the check would report it as missing,
       // which xybor_door_missing covers.
       for (int col = 28; col <= 30; ++col) c.set_cell(zone_path(42), 12, col, "▓");
     }, zone_path(42), 0, 0, "Dr. Xybor's door cannot be reached"},
    // The center.
    {"center_exit_walled", [](ContentCopy& c) { c.set_cell("missions/000.txt", 16, 13, "═"); },
     "missions/000.txt", 16, 13, "exit must be an opening"},
    {"center_entrance_not_lobby_floor", [](ContentCopy& c) { c.set_cell("missions/000.txt", 15, 13, "♠"); },
     "missions/000.txt", 15, 13, "cell above the exit"},
    {"center_wake_cell_not_floor", [](ContentCopy& c) { c.set_cell("missions/000.txt", 8, 10, "♠"); },
     "missions/000.txt", 8, 10, "defeated agents wake"},
    {"center_wake_cell_shut_in", [](ContentCopy& c) {
       // Walls the eight cells around row 8, column 10 and spares the cell itself. Changing that
       // one too would bring the finding of center_wake_cell_not_floor instead.
       for (int r = 7; r <= 9; ++r)
         for (int col = 9; col <= 11; ++col)
           if (r != 8 || col != 10) c.set_cell("missions/000.txt", r, col, "▓");
     }, "missions/000.txt", 8, 10, "from where the exit cannot be reached"},
    {"center_outer_wall_gap", [](ContentCopy& c) { c.set_cell("missions/000.txt", 5, 30, " "); },
     "missions/000.txt", 5, 30, "outer wall has a gap"},
    {"center_room_without_keeper", [](ContentCopy& c) { c.set_cell("missions/000.txt", 2, 2, " "); },
     "missions/000.txt", 0, 0, "room A has no keeper"},
    {"center_room_shut", [](ContentCopy& c) { c.set_cell("missions/000.txt", 15, 22, "║"); },
     "missions/000.txt", 0, 0, "room J cannot be reached"},
    {"center_grid_misshapen", [](ContentCopy& c) { c.set_line("missions/000.txt", 3, "║"); },
     "missions/000.txt", 3, 0, "must have 30 characters"},
    // The missions, the key quest and the lair: each can be played to its end.
    {"mission_disk_behind_a_closed_fence", [](ContentCopy& c) { c.set_cell("missions/005.txt", 8, 17, "≈"); },
     "missions/005.txt", 5, 27, "layout 5, row 5, column 27: the floppy disk cannot be reached"},
    {"mission_ring_open", [](ContentCopy& c) { c.set_cell("missions/003.txt", 10, 20, " "); },
     "missions/003.txt", 10, 20, "outer ring must be wall"},
    {"mission_rooms_without_a_door", [](ContentCopy& c) { c.set_cell("missions/002.txt", 4, 7, " "); },
     "missions/002.txt", 4, 7, "two rooms meet here without a door"},
    {"mission_sizzler_off_the_clock", [](ContentCopy& c) { c.set_cell("missions/002.txt", 5 + 22, 16, "4"); },
     "missions/002.txt", 5, 16, "a sizzler's id must be 2, 3 or 5"},
    {"mission_glyph_short", [](ContentCopy& c) { c.set_line("missions/001.txt", 4, "║"); },
     "missions/001.txt", 4, 0, "must have 48 characters"},
    {"key_behind_a_locked_wall", [](ContentCopy& c) { c.set_cell("missions/075.txt", 7, 40, "║"); },
     "missions/075.txt", 8, 45, "layout 75, row 8, column 45: the key cannot be reached"},
    {"lair_gate_walled", [](ContentCopy& c) { c.set_cell("missions/lair.txt", 7, 49, "═"); },
     "missions/lair.txt", 4, 49, "the lair, row 4, column 49: Dr. Xybor cannot be reached"},
    {"mission_layout_missing", [](ContentCopy& c) { fs::remove(c.file("missions/012.txt")); },
     "missions/012.txt", 0, 0, "this layout is missing"},
    // Texts.
    {"text_line_over_95_bytes", [](ContentCopy& c) { c.append("talk.txt", "@9999\n" + std::string(96, 'x') + "\n"); },
     "talk.txt", kAny, 96, "longer than 95 bytes (96)"},
    {"needed_text_missing", [](ContentCopy& c) { c.append("talk-needed.txt", "9998\n"); },
     "talk-needed.txt", kAny, 1, "text 9998 is needed but no talk file defines it"},
    {"text_defined_twice", [](ContentCopy& c) { c.write("talk-zz.txt", "@191\nagain\n"); },
     "talk-zz.txt", 1, 1, "text 191 is defined twice (also at "},
    {"text_colour_code_unclosed", [](ContentCopy& c) { c.append("talk.txt", "@9999\nYou `b ypay.\n"); },
     "talk.txt", kAny, 5, "without its closing"},
    {"text_colour_word_unknown", [](ContentCopy& c) { c.append("talk.txt", "@9999\n`b yelow`Gold\n"); },
     "talk.txt", kAny, 2, "\"yelow\" is no colour word"},
    {"text_at_sign", [](ContentCopy& c) { c.append("talk.txt", "@9999\nmeet me @ noon\n"); },
     "talk.txt", kAny, 9, "sets the colour from the byte after it"},
    {"text_header_not_a_number", [](ContentCopy& c) { c.append("talk.txt", "@12a\n"); },
     "talk.txt", kAny, 1, "must be @N"},
    {"text_without_lines", [](ContentCopy& c) { c.append("talk.txt", "@9997\n\n\n"); },
     "talk.txt", kAny, 1, "text 9997 has no lines"},
    // Screens.
    {"screen_line_too_wide", [](ContentCopy& c) { c.append("screens/HELP.TXT.txt", std::string(80, 'x') + "\n"); },
     "screens/HELP.TXT.txt", kAny, 80, "at most 79 columns, this one 80"},
    {"ansi_screen_too_tall", [](ContentCopy& c) {
       std::string more;
       for (int i = 0; i < 30; ++i) more += "*\n";
       c.append("screens/SPARKY.ANS.txt", more);
     }, "screens/SPARKY.ANS.txt", 24, 1, "at most 23 lines"},
    {"unknown_colour_word", [](ContentCopy& c) { c.set_line("screens/VENUS0.ANS.txt", 1, "`b purple`x"); },
     "screens/VENUS0.ANS.txt", 1, 2, "\"purple\" is no colour word"},
    {"unclosed_colour_code", [](ContentCopy& c) { c.set_line("screens/VENUS0.ANS.txt", 1, "ab`b y"); },
     "screens/VENUS0.ANS.txt", 1, 3, "without its closing"},
    {"colour_code_in_text_file", [](ContentCopy& c) { c.append("screens/HELP.TXT.txt", "`b y`x\n"); },
     "screens/HELP.TXT.txt", kAny, 1, "cannot hold colour codes"},
    {"screen_missing", [](ContentCopy& c) { fs::remove(c.file("screens/LAB.TXT.txt")); },
     "screens/LAB.TXT.txt", 0, 0, "the screen LAB.TXT is missing"},
    // Records, droids and the schema.
    {"record_number_not_whole", [](ContentCopy& c) { c.append("tables/maint.txt", "@\nm_flag1b two\n"); },
     "tables/maint.txt", kAny, 10, "needs a whole number"},
    {"record_field_unknown", [](ContentCopy& c) { c.append("tables/maint.txt", "@\nm_colour 1\n"); },
     "tables/maint.txt", kAny, 1, "has no field \"m_colour\""},
    {"record_text_too_wide", [](ContentCopy& c) { c.write("tables/chat.txt", "@\nc_who " + std::string(13, 'a') + "\n"); },
     "tables/chat.txt", 2, 7, "holds at most 12 characters"},
    {"record_file_for_unknown_table", [](ContentCopy& c) { c.write("tables/score.txt", "@\n"); },
     "tables/score.txt", 0, 0, "no table \"score\""},
    // The goods: each bound of a store record, and what the screens need.
    {"store_armour_level", [](ContentCopy& c) { set_store(c, 6, "s_deflect", "9"); },
     "tables/store.txt", store_line(6, "s_deflect"), 1, "store item 6: s_deflect of armour is its level, 1 to 8"},
    {"store_price", [](ContentCopy& c) { set_store(c, 34, "s_cost", "0"); },
     "tables/store.txt", store_line(34, "s_cost"), 1, "store item 34: s_cost is a price"},
    {"store_weapon_number", [](ContentCopy& c) { set_store(c, 52, "s_deflect", "12"); },
     "tables/store.txt", store_line(52, "s_deflect"), 1, "weapon number, 1 to 10 or 15"},
    {"store_kind", [](ContentCopy& c) { set_store(c, 71, "s_type", "47"); },
     "tables/store.txt", store_line(71, "s_type"), 1, "s_type is no kind of item"},
    {"store_wave_count", [](ContentCopy& c) { set_store(c, 43, "s_uses", "10000"); },
     "tables/store.txt", store_line(43, "s_uses"), 1, "the number of waves, 1 to 9999"},
    {"store_number_twice", [](ContentCopy& c) { set_store(c, 7, "s_num", "6"); },
     "tables/store.txt", store_line(7, "s_num") - 1, 1, "store item 6 is given twice"},
    {"store_number_unreachable", [](ContentCopy& c) { set_store(c, 80, "s_num", "81"); },
     "tables/store.txt", store_line(80, "s_num") - 1, 1, "above the number of records (80)"},
    {"store_department_split", [](ContentCopy& c) { set_store(c, 6, "s_type", "3"); },
     "tables/store.txt", store_line(13, "s_num") - 1, 1, "its department's items are split"},
    {"store_department_opens_late", [](ContentCopy& c) {
       // Gives item 61 the higher kind and item 62 the lower one, so the two stand in falling
       // order. The finding falls on the record of item 62, the later of the two.
       set_store(c, 61, "s_type", "31");
       set_store(c, 62, "s_type", "30");
     },
     "tables/store.txt", store_line(62, "s_num") - 1, 1, "item 61 of the same department comes before it"},
    {"store_starting_zapper", [](ContentCopy& c) { set_store(c, 50, "s_type", "6"); },
     "tables/store.txt", 0, 0, "item 50 must be a zapper"},
    {"droid_design_short", [](ContentCopy& c) { c.write("droids.txt", "@1\n╔═╗\n║☻║\n"); },
     "droids.txt", 1, 1, "design 1 needs 6 lines"},
    {"schema_unknown_type", [](ContentCopy& c) { c.append("schema.txt", "field n_extra Q 3\n"); },
     "schema.txt", kAny, 1, "field type must be C, N or M"},
    {"schema_tag_on_missing_field", [](ContentCopy& c) { c.append("schema.txt", "tag d_nothing d_nothing\n"); },
     "schema.txt", kAny, 1, "which table \"destroys\" does not have"},
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

// Holds no state. Each case makes its own copy in the test body, so the damage of one case cannot
// reach the next.
class BrokenContent : public ::testing::TestWithParam<BrokenCase> {};

// Copies the content, breaks it, checks the copy and looks for the expected finding. A new rule
// needs a new entry in kCases and no change here.
TEST_P(BrokenContent, IsRefusedWithPlaceAndReason) {
  const BrokenCase& c = GetParam();
  ContentCopy copy;
  c.breakit(copy);
  // An ASSERT inside a helper ends the helper but not this test. Without this line a case whose
  // damage was never done would go on and report a misleading missing finding.
  if (::testing::Test::HasFatalFailure()) return;
  const Diags diags = check_folder(copy.path());
  // Findings carry the path of the file in the checked folder, so the relative name is put behind
  // the root of this copy. The comparison is on the exact text of the path.
  const std::string want_file = (copy.path() / c.file).string();
  int want_line = c.line;
  // The bad header is appended as the last line of talk.txt, so its number is known once the copy
  // has been changed: it equals the line count. The other kAny cases leave the line open.
  if (want_line == kAny && c.file == "talk.txt" && c.what.find("must be @N") != std::string::npos)
    want_line = line_count(copy.file("talk.txt"));
  // One broken cell may upset several rules, so other findings are allowed. It is enough that one
  // of them matches in file, line, column and text.
  bool found = false;
  for (const auto& d : diags.list())
    if (d.file == want_file && (want_line == kAny || d.line == want_line) &&
        (c.column == kAny || d.column == c.column) && d.what.find(c.what) != std::string::npos)
      found = true;
  // Prints the whole list of findings, which shows at once whether the rule kept silent or spoke
  // of another place. A place that is not asserted appears as -1.
  EXPECT_TRUE(found) << "expected " << c.file << ":" << want_line << ":" << c.column << ": ..." << c.what
                     << "...\ngot:\n" << diags.text();
}

// The case name becomes the end of the test name, so one rule can be run alone by a filter. Names
// must be unique and made of letters, digits and underscores, or the test library refuses them.
INSTANTIATE_TEST_SUITE_P(EveryRule, BrokenContent, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace xybor::content::testing
