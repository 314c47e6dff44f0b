// xbase-check: the sysop's table doctor.
//
//   xbase-check [--reindex [--schema FILE]] TABLE...
//
// TABLE is a DBF file or its name without extension (case does not matter).
// Prints each table's structure and every problem found. A check only
// reads: the files stay as they were, byte for byte. --reindex opens the
// tables for writing, mends a header count that lags behind the file and
// rebuilds the indexes first; an index that cannot be read at all (missing,
// empty, cut short, another table's) is written afresh from the tag
// definitions of the game's schema (FILE, by default the content's
// schema.txt), for a table the schema names. Exit status: 0 all
// consistent, 1 a problem found, 2 a table could not be read (or rebuilt).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/table/verify.h"
#include "tools/xybor_data/content_dir.h"
#include "tools/xybor_data/schema.h"

namespace {

int usage(FILE* to) {
  std::fprintf(to,
               "usage: xbase-check [--reindex [--schema FILE]] TABLE...\n"
               "FILE defaults to %s/schema.txt\n",
               xybor::content::default_content_dir().c_str());
  return to == stdout ? 0 : 2;
}

// The schema's name of a table: the file name without its directory and
// extension, in lower case.
std::string schema_name(const std::string& arg) {
  std::string base = arg.substr(arg.rfind('/') == std::string::npos ? 0 : arg.rfind('/') + 1);
  if (base.size() > 4 && (base.compare(base.size() - 4, 4, ".dbf") == 0 || base.compare(base.size() - 4, 4, ".DBF") == 0))
    base.resize(base.size() - 4);
  for (char& c : base) c = char(std::tolower(static_cast<unsigned char>(c)));
  return base;
}

std::vector<xtable::TagDef> tags_of(const xybor::content::TableDef& t) {
  std::vector<xtable::TagDef> out;
  for (const auto& tag : t.tags) {
    xtable::TagDef d;
    for (char c : tag.name) d.name += char(std::toupper(static_cast<unsigned char>(c)));
    for (char c : tag.field) d.expression += char(std::toupper(static_cast<unsigned char>(c)));
    d.descending = tag.descending;
    out.push_back(d);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  bool reindex = false;
  std::string schema_file;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--reindex") == 0) {
      reindex = true;
    } else if (std::strcmp(argv[i], "--schema") == 0 && i + 1 < argc) {
      schema_file = argv[++i];
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      return usage(stdout);
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "xbase-check: unknown option %s\n", argv[i]);
      return usage(stderr);
    } else {
      names.push_back(argv[i]);
    }
  }
  if (names.empty() || (!schema_file.empty() && !reindex)) return usage(stderr);

  xybor::content::Schema schema;
  bool have_schema = false;
  if (reindex) {
    bool given = !schema_file.empty();
    if (!given) schema_file = xybor::content::default_content_dir() + "/schema.txt";
    xybor::content::Diags diags;
    have_schema = xybor::content::load_schema(schema_file, schema, diags);
    if (!have_schema && given) {
      std::fputs(diags.text().c_str(), stderr);
      std::fprintf(stderr, "xbase-check: the schema %s cannot be used\n", schema_file.c_str());
      return 2;
    }
  }

  int worst = 0;
  for (const std::string& name : names) {
    std::vector<xtable::TagDef> known;
    const xybor::content::TableDef* def = have_schema ? schema.table(schema_name(name)) : nullptr;
    if (def) known = tags_of(*def);
    xtable::CheckReport report;
    xtable::Status st = xtable::check_table(name, reindex, &report, def ? &known : nullptr);
    if (!st.ok()) {
      std::printf("%s: UNREADABLE: %s\n", name.c_str(), st.message.c_str());
      if (reindex && !def && !have_schema)
        std::printf("  no tag definitions to rebuild its index from: the schema %s cannot be read\n", schema_file.c_str());
      else if (reindex && !def)
        std::printf("  no tag definitions to rebuild its index from: %s names no table %s\n", schema_file.c_str(),
                    schema_name(name).c_str());
      worst = 2;
      continue;
    }
    std::fputs(report.structure.c_str(), stdout);
    for (const std::string& m : report.repairs) std::printf("  mended: %s\n", m.c_str());
    if (report.reindexed) std::printf("  index rebuilt\n");
    for (const std::string& p : report.problems) std::printf("  PROBLEM: %s\n", p.c_str());
    std::printf("  %s\n", report.problems.empty() ? "consistent" : "NOT consistent");
    if (!report.problems.empty() && worst < 1) worst = 1;
  }
  return worst;
}
