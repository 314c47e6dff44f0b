// The department screen: a page of goods, then buying, selling and paging
// until the agent leaves.
#include <cstdlib>
#include <cstring>

#include "center/goods.h"
#include "center/store.h"
#include "core/loop.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/fault.h"
#include "share/prompt.h"
#include "share/screen.h"

namespace {

// Null until register_lab_display() fills it; lab_display() tests for that before it calls through
// the pointer.
void (*lab_counts)() = nullptr;

constexpr int kPageSize = 11;  // the count starts at 1: ten items a page
constexpr int kFirstRow = 4;
constexpr int kInputCol = 52;

// Departments split by number: below DEPT_ROMANCE is worn or carried equipment, which can also be
// sold back, and above 40 is the lab. For a romance department both tests are false, so
// draw_page() takes its else branches.
bool equipment(int d) { return d < goods::DEPT_ROMANCE; }
bool lab(int d) { return d > 40; }

// Returns the talk2() text number for a kind, or 0 for a kind without a label; list_item() then
// leaves that column blank.
int kind_label(long kind) {
  switch (kind) {
    case goods::KIND_LIFE: case goods::KIND_LAB_LIFE: return 175;
    case goods::KIND_ZAPPER: return 176;
    case goods::KIND_WAVES: case goods::KIND_LAB_WAVES: return 177;
    case goods::KIND_HEAD: return 178;
    case goods::KIND_ARMS: return 179;
    case goods::KIND_LEGS: return 180;
    case goods::KIND_TORSO: return 181;
    case goods::KIND_SHIELD: return 182;
    case goods::KIND_LABEL: return 183;
    default: return 0;
  }
}

// Steps over records that break the goods' rules, in s_num order.
void skip_unsound() {
  while (!d4eof(dbf_store) && store_sound() != 1) d4skip(dbf_store, 1);
}

// End of file is tested first, because past the last record there is no item whose s_type could be
// judged.
bool department_ended(int d) {
  return d4eof(dbf_store) || goods::ends_department(d, f4long(s_type));
}

void list_item(int d, int row) {
  const long kind = f4long(s_type);
  od_set_cursor(row, 3);
  od_printf("%d", f4int(s_num));
  if (const int label = kind_label(kind)) talk2(label, row, 13);
  od_set_cursor(row, 23);
  char name[21];
  // The buffer holds 20 characters and the terminator. The name goes out through od_disp_str(),
  // not as a format, so a percent sign in it is harmless.
  u4ncpy(name, f4str(s_item), sizeof name);
  c4trim_n(name, sizeof name);
  od_disp_str(name);
  od_set_cursor(row, 45);
  od_printf("%10ld", f4long(s_cost));
  if (d < 40) {
    od_set_cursor(row, 60);
    od_printf("%d", f4int(s_deflect));
  }
  if (kind == goods::KIND_LIFE || kind == goods::KIND_WAVES || (d >= 41 && d <= 49)) {
    od_set_cursor(row, 73);
    od_printf("%d", f4int(s_uses));
  }
}

// Starts listing at the current record and leaves the position on the first item not shown.
// supplies() relies on both: the next page continues from there, and department_ended() there
// decides whether paging is offered.
void draw_page(int d) {
  colormitem(1);
  clearscreen(1);
  od_draw_box(1, 1, 78, 14);
  if (equipment(d)) {
    inventory(16);
  } else if (lab(d)) {
    inventoryheader(15);
    lab_display();
  }
  // From here d4skip() walks in item number order; supplies() used the type tag only to find the
  // first item.
  d4tag_select(dbf_store, tag_s_num);
  colormitem(12);
  talk2(165, 3, 3);
  talk2(166, 3, 23);
  talk2(167, 3, 50);
  if (equipment(d) || lab(d)) {
    colormitem(9);
    talk2(equipment(d) ? 168 : 169, 2, 28);
    colormitem(12);
    talk2(170, 3, 13);
    if (d < 40) talk2(171, 3, 58);
    talk2(172, 3, 72);
  } else {
    talk2(173, 2, 22);
    talk2(174, 3, 58);
  }
  colormitem(15);
  skip_unsound();
  // Ten items fill rows 4 to 13, just above the bottom border of the box at row 14.
  for (int count = 1, row = kFirstRow; count < kPageSize && !department_ended(d); ++count, ++row) {
    list_item(d, row);
    d4skip(dbf_store, 1);
    skip_unsound();
  }
}

void clear_prompt_rows() {
  clearset(21, 1);
  clearset(22, 1);
}

// Maps a zone pack kind to its counter in the current agent record; null for any other kind, and
// zonepakfill() then charges nothing.
FIELD4* stock_slot(int kind) {
  switch (kind) {
    case goods::KIND_MAP: return p_map;
    case goods::KIND_TELEPORT: return p_tele;
    case goods::KIND_RADAR: return p_radar;
    case goods::KIND_TRANSMITTER: return p_transmit;
    case goods::KIND_INVISIBILITY: return p_invis;
    case goods::KIND_SCANNER: return p_scan;
    default: return nullptr;
  }
}

}  // namespace

void register_lab_display(void (*display)()) {
  if (lab_counts != nullptr || display == nullptr) {
    program_fault("store: the lab display registered twice or empty");
    return;
  }
  lab_counts = display;
}

void lab_display() {
  if (lab_counts == nullptr) {
    program_fault("store: the lab display registered by no area");
    return;
  }
  lab_counts();
}

// Expects the item as the current store record and its price already checked by buy(). A stock of
// exactly kMaxLifecaps is still accepted; above it neither stock nor money changes.
void buylife() {
  const long stock = f4int(p_lifecaps) + f4long(s_uses);
  if (stock > goods::kMaxLifecaps) {
    talk(68, 22, 1);
    anykey();
    return;
  }
  f4assign_int(p_lifecaps, static_cast<int>(stock));
  f4assign_long(p_gleckles, f4long(p_gleckles) - f4long(s_cost));
  inventoryheader(15);
}

void buywaves() {
  const long stock = f4long(p_waves) + f4long(s_uses);
  if (stock > goods::kMaxWaves) {
    talk(69, 22, 1);
    anykey();
    return;
  }
  f4assign_long(p_waves, stock);
  f4assign_long(p_gleckles, f4long(p_gleckles) - f4long(s_cost));
  inventoryheader(15);
}

void inventoryfill() {
  const long kind = f4long(s_type);
  // The first empty slot that takes this kind, in the order the store
  // tries them.
  struct slot_rule {
    long kind;
    FIELD4* slot;
  };
  const slot_rule rules[] = {
      {goods::KIND_ZAPPER, p_zapper}, {goods::KIND_SHIELD, p_shield}, {goods::KIND_TORSO, p_torso},
      {goods::KIND_HEAD, p_head},     {goods::KIND_ARMS, p_arms},     {goods::KIND_LEGS, p_legs},
  };
  for (const slot_rule& rule : rules) {
    // Each kind has a single slot here, so an occupied one matches no rule and the loop runs out
    // to the notice below, with nothing charged.
    if (rule.kind != kind || f4int(rule.slot) != 0) continue;
    f4assign_int(rule.slot, f4int(s_num));
    f4assign_long(p_gleckles, f4long(p_gleckles) - f4long(s_cost));
    inventory(16);
    return;
  }
  talk(67, 19, 1);
  anykey();
  clearset(19, 1);
}

void zonepakfill() {
  FIELD4* counter = stock_slot(f4int(s_type));
  if (counter == nullptr) return;
  f4assign_int(counter, f4int(counter) + f4int(s_uses));
  f4assign_long(p_gleckles, f4long(p_gleckles) - f4long(s_cost));
  inventoryheader(15);
  lab_display();
}

// store_item() moves the store's current record, so supplies() has to restore its place
// afterwards. An unknown number, or one from another department, just clears the prompt.
void buy(int d) {
  talk(62, 22, 1);
  input_field(22, kInputCol, 10);
  char typed[12] = "";
  od_input_str(typed, 11, '0', '9');
  const long number = c4atol(typed, static_cast<int>(std::strlen(typed) < 10 ? std::strlen(typed) : 10));
  // A number is looked up among all the goods, and only an item of the
  // department on the screen is sold there.
  if (number < 1 || number > d4reccount(dbf_store) || store_item(number) != 1 ||
      !goods::in_department(d, f4long(s_type))) {
    clear_prompt_rows();
    return;
  }
  const long kind = f4long(s_type);
  if (f4long(p_gleckles) < f4long(s_cost)) {
    talk(63, 22, 1);
    anykey();
  } else {
    if (kind == goods::KIND_LIFE || kind == goods::KIND_LAB_LIFE) {
      buylife();
    } else if (kind == goods::KIND_WAVES || kind == goods::KIND_LAB_WAVES) {
      buywaves();
    } else if (goods::gift_kind(kind)) {
      // No charge here: the gift must stay the current record, because deliver() reads its name,
      // type, cost and points after supplies() returns.
      boughtromance = 1;
      return;
    } else if (equipment(d)) {
      inventoryfill();
    } else {
      zonepakfill();
    }
    // laboffer() zeroes the count, which runs on across visits. With labmax 2, the count reaching
    // 2 returns here, and supplies() then closes the screen.
    if (lab(d) && ++boughtlab == labmax) return;
  }
  clear_prompt_rows();
}

void sell() {
  talk(64, 22, 1);
  input_field(22, kInputCol, 10);
  const char key = od_get_answer("0123456");
  FIELD4* const slots[6] = {p_zapper, p_head, p_arms, p_legs, p_torso, p_shield};
  if (key != '0') {
    // Keys '1' to '6' index the slots from 0, so '3' gives slots[2], the arms. The order of the
    // array must match the numbers the agent sees.
    FIELD4* slot = slots[key - '1'];
    if (f4int(slot) == 0) {
      talk(65, 21, 2);
      anykey();
    } else if (store_item(f4int(slot)) == 1) {
      // Half the price, rounded down: an item costing 75 brings 37.
      const long resale = f4long(s_cost) / 2;
      clearset(21, 2);
      show_item_name();
      od_set_cursor(21, 27);
      od_printf("Resale value: %ld", resale);
      talk(66, 22, 1);
      if (yes_no(23, 1) == 1) {
        f4assign_int(slot, 0);
        f4assign_long(p_gleckles, f4long(p_gleckles) + resale);
        clearscreen(16);
        inventory(16);
      }
    }
  }
  clear_prompt_rows();
}

// Needs the store open. Finds the department by type, then runs two loops: the outer draws a page,
// the inner answers keys until the agent pages on or leaves.
void supplies(int d) {
  d4tag_select(dbf_store, tag_s_type);
  d4top(dbf_store);
  d4seek_double(dbf_store, d);
  for (bool next_page = true; next_page;) {
    next_page = false;
    draw_page(d);
    // The place where the next page starts, kept because buying and selling look up other items.
    const long remembered = d4eof(dbf_store) ? 1 : d4recno(dbf_store);
    for (bool staying = true; staying;) {
      const bool ended = department_ended(d);
      const bool sells = equipment(d);
      if (ended)
        talk(sells ? 58 : 59, 23, 1);
      else
        talk(sells ? 60 : 61, 23, 1);
      // Paging is offered only while goods remain, and selling only in equipment departments. The
      // default case below can therefore only be B.
      const char* keys = ended ? (sells ? "XxBbSs" : "XxBb") : (sells ? "CcXxBbSs" : "CcXxBb");
      switch (od_get_answer(keys)) {
        case 'C': case 'c':
          next_page = true;
          staying = false;
          break;
        case 'S': case 's':
          sell();
          break;
        case 'X': case 'x':
          staying = false;
          break;
        default:  // B
          buy(d);
          // A romance department closes after one B, whether or not a gift was bought.
          if ((lab(d) && boughtlab >= labmax) || (d >= 30 && d <= 39)) staying = false;
          break;
      }
      // After a gift purchase the position is left alone, so that the gift remains current for
      // deliver().
      if (boughtromance != 1) {
        d4tag_select(dbf_store, tag_s_num);
        d4go(dbf_store, remembered);
      }
    }
  }
  // The lab is left out because laboffer() may show it several times and redraws once at its end.
  if (d < 40) redraw();
}
