/*
 * Unit tests for the INI library: the Setting constructors and typed reads, section and setting
 * order within a document, the parser with its type hints and logged warnings, robustness on
 * random bytes, the writer's layout, and saving to disk through a temporary file. The parse and
 * save helpers route the text through string streams, so most tests work without touching the
 * disk. Warnings are captured with a LogRecorder and compared by severity and message prefix, or
 * one by one in order. Only the last test creates files, and it removes its folder when done.
 */
#include "settings/ini.h"

#include "stdutils/string.h"
#include "tests/support/log_recorder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
namespace ini = stdutils::io::ini;
namespace Severity = stdutils::io::Severity;
using Type = ini::Setting::Type;

namespace {

// Parses the text through a string stream, so each test can feed literal text with the given type
// hints and log function.
ini::Settings parse(const std::string& text, const ini::Settings& hints, const stdutils::io::LogFn& log)
{
    std::istringstream in(text);
    return ini::parse_from_stream(in, hints, log);
}

// With the default empty header the writer outputs no '# ' comment line, as the second expectation
// in the writer test shows.
std::string save(const ini::Settings& settings, std::string_view header = {})
{
    std::ostringstream out;
    ini::save_as_stream(out, settings, {}, header);
    return out.str();
}

// Hints for the unnamed section's version key and five gui keys; only these names are converted to
// their types, and any other setting is kept as a String.
ini::Settings make_hints()
{
    ini::Settings hints;
    hints.unnamed_section().add_or_replace_setting(ini::Setting("version", Type::Int64));
    auto& gui = hints.find_or_create_section("gui");
    gui.add_or_replace_setting(ini::Setting("width", Type::Int64));
    gui.add_or_replace_setting(ini::Setting("height", Type::Int64));
    gui.add_or_replace_setting(ini::Setting("dark", Type::Bool));
    gui.add_or_replace_setting(ini::Setting("scale", Type::Double));
    gui.add_or_replace_setting(ini::Setting("show", Type::Bool));
    return hints;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TEST(IniSetting, ConstructorsAndTypedReads)
{
    // A Setting built from a name and a type alone gets that type's default text: "false", "0",
    // "0.0" or the empty string.
    EXPECT_EQ(ini::Setting("a", Type::Bool).text, "false");
    EXPECT_EQ(ini::Setting("a", Type::Int64).text, "0");
    EXPECT_EQ(ini::Setting("a", Type::Double).text, "0.0");
    EXPECT_EQ(ini::Setting("a", Type::String).text, "");

    const ini::Setting s("s", "text");
    EXPECT_EQ(s.type, Type::String);
    EXPECT_EQ(ini::Setting("b", true).text, "true");
    // An explicit third argument sets the text, so it replaces the default text that the value
    // would produce.
    EXPECT_EQ(ini::Setting("b", false, "0").text, "0");
    EXPECT_EQ(ini::Setting("i", -12LL).text, "-12");
    EXPECT_EQ(ini::Setting("u", 7ULL).type, Type::Int64);
    // A double with no explicit text is formatted with six decimals.
    EXPECT_EQ(ini::Setting("d", 1.5).text, "1.500000");
    EXPECT_EQ(ini::Setting("d", 1.5, "1.5").text, "1.5");

    // 0x100000005 is 4294967301; read as int it keeps only the low 32 bits, which give 5.
    const ini::Setting big("i", 0x100000005LL);
    EXPECT_EQ(big.get_value_as<long long>(), 0x100000005LL);
    EXPECT_EQ(big.get_value_as<int>(), 5);  // the low 32 bits
    // A typed read returns nullopt when the requested type differs from the stored type, even
    // where the value could be converted.
    EXPECT_EQ(big.get_value_as<double>(), std::nullopt);  // no conversion between types
    EXPECT_EQ(big.get_value_as<bool>(), std::nullopt);
    EXPECT_EQ(big.get_value_as<std::string>(), "4294967301");
    EXPECT_EQ(ini::Setting("b", true).get_value_as<bool>(), true);
    EXPECT_EQ(ini::Setting("b", true).get_value_as<long long>(), std::nullopt);
    EXPECT_EQ(ini::Setting("d", 0.25).get_value_as<float>(), 0.25f);
    EXPECT_EQ(s.get_value_as<std::string_view>(), "text");
    EXPECT_EQ(s.get_value_as<double>(), std::nullopt);

    std::ostringstream out;
    // Each type prints as its name through operator<<.
    out << Type::String << ' ' << Type::Bool << ' ' << Type::Int64 << ' ' << Type::Double;
    EXPECT_EQ(out.str(), "String Bool Int64 Double");
}

TEST(IniDocument, SectionsAndSettingsKeepTheirOrder)
{
    ini::Settings doc;
    // A new document lists no named sections, though the unnamed section is already present, as
    // the last check shows.
    EXPECT_TRUE(doc.section_names().empty());
    auto& s = doc.find_or_create_section("s");
    s.add_or_replace_setting(ini::Setting("a", 1));
    s.add_or_replace_setting(ini::Setting("b", 2));
    s.add_or_replace_setting(ini::Setting("c", 3));
    // Replacing an existing name keeps that setting's position, so the names stay in the order a,
    // b, c.
    s.add_or_replace_setting(ini::Setting("a", 10));  // replaced in place
    EXPECT_EQ(s.setting_names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(s.get_setting("a")->int_value, 10);
    EXPECT_TRUE(s.has_setting_with_type("b", Type::Int64));
    EXPECT_FALSE(s.has_setting_with_type("b", Type::String));
    // replace_setting_if_present does not add a name that is absent; it returns false instead.
    EXPECT_FALSE(s.replace_setting_if_present(ini::Setting("zz", 1)));
    EXPECT_TRUE(s.remove_setting("b"));
    EXPECT_FALSE(s.remove_setting("b"));
    EXPECT_EQ(s.setting_names(), (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(s.has_setting("A"));  // case-sensitive

    ini::Settings other;
    other.unnamed_section().add_or_replace_setting(ini::Setting("top", "x"));
    auto& os = other.find_or_create_section("s");
    os.add_or_replace_setting(ini::Setting("c", 30));
    os.add_or_replace_setting(ini::Setting("d", 4));
    other.find_or_create_section("t");
    // Merging replaces the existing settings in place (c becomes 30), appends new ones (d), and
    // appends new sections even when they are empty (t).
    doc.merge(other);
    EXPECT_EQ(doc.unnamed_section().setting_names(), (std::vector<std::string>{"top"}));
    EXPECT_EQ(doc.find_section("s")->setting_names(), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(doc.find_section("s")->get_setting("c")->int_value, 30);
    EXPECT_EQ(doc.section_names(), (std::vector<std::string>{"s", "t"}));

    // The unnamed section cannot be deleted, and it stays first after a named section is removed.
    EXPECT_FALSE(doc.delete_section(""));
    EXPECT_TRUE(doc.delete_section("s"));
    EXPECT_EQ(doc.section_names(), (std::vector<std::string>{"t"}));
    EXPECT_EQ(doc.sections.front().name, "");
}

// ---------------------------------------------------------------------------------------------

TEST(IniParser, ReadsAFileWithEveryKindOfLine)
{
    const std::string text =
        "# Pelmora\n"                     // 1 comment
        "version=3\n"                     // 2 before any header: unnamed section
        "\n"                              // 3
        "[gui]\n"                         // 4
        "width=12px\n"                    // 5 Int64 hint: 12, text kept
        "height=tall\n"                   // 6 Int64 hint, no number: String + warning
        "dark=yes\n"                      // 7 Bool hint: String + warning
        "show=True\n"                     // 8
        "scale= 1.25\n"                   // 9 leading blank accepted by the conversion
        "title=a # b\n"                   // 10 '#' after a value belongs to it
        "  ; indented comment\n"          // 11
        "a = 1\n"                         // 12 name "a " is invalid
        "no equal sign\n"                 // 13
        "[Window][Debug##Default]\n"      // 14 as Dear ImGui writes them
        "Pos=60,60\n"                     // 15
        "[9bad]\n"                        // 16 invalid section name
        "orphan=1\n"                      // 17 goes to the unnamed section
        "[gui]\n"                         // 18 continues the first gui section
        "width=800\r\n"                   // 19 replaces width in place; '\r' is part of the value
        "crlf=x\r\n";                     // 20
    // The recorder captures each log entry, so the warnings can then be checked in the order they
    // were emitted.
    test::LogRecorder rec;
    const ini::Settings doc = parse(text, make_hints(), rec.fn);

    // The unnamed section is left out of the names, "[9bad]" opens no section, and the second
    // "[gui]" continues the first, so only two names remain.
    EXPECT_EQ(doc.section_names(), (std::vector<std::string>{"gui", "Window"}));
    const auto& top = doc.unnamed_section();
    // "orphan" follows the invalid header, so it lands in the unnamed section, whose hints do not
    // include it; it therefore stays a String.
    EXPECT_EQ(top.setting_names(), (std::vector<std::string>{"version", "orphan"}));
    EXPECT_EQ(top.get_setting("version")->get_value_as<long long>(), 3);
    EXPECT_EQ(top.get_setting("orphan")->type, Type::String);  // hints of the unnamed section

    const auto& gui = *doc.find_section("gui");
    EXPECT_EQ(gui.setting_names(),
              (std::vector<std::string>{"width", "height", "dark", "show", "scale", "title", "crlf"}));
    // The Int64 conversion stops at '\r', so width reads 800, while its text keeps the carriage
    // return; the replaced width also keeps its first position.
    EXPECT_EQ(gui.get_setting("width")->get_value_as<long long>(), 800);
    EXPECT_EQ(gui.get_setting("width")->text, "800\r");
    EXPECT_EQ(gui.get_setting("height")->type, Type::String);
    EXPECT_EQ(gui.get_setting("height")->text, "tall");
    EXPECT_EQ(gui.get_setting("dark")->type, Type::String);
    EXPECT_EQ(gui.get_setting("show")->get_value_as<bool>(), true);
    EXPECT_EQ(gui.get_setting("scale")->get_value_as<double>(), 1.25);
    EXPECT_EQ(gui.get_setting("scale")->text, " 1.25");
    EXPECT_EQ(gui.get_setting("title")->text, "a # b");
    EXPECT_EQ(gui.get_setting("crlf")->text, "x\r");
    EXPECT_EQ(doc.find_section("Window")->get_setting("Pos")->text, "60,60");

    // The warnings follow the line order, and the parser counts lines from 1 with the comment line
    // included; the messages must match exactly as they are logged.
    const std::vector<std::pair<int, std::string>> expected_warnings = {
        {Severity::WARN, "INI parser: Could not convert \"tall\" to Int64:stol"},
        {Severity::WARN, "INI parser: Could not convert \"yes\" to Bool"},
        {Severity::WARN, "INI parser: Line 12 was ignored due to an invalid setting name"},
        {Severity::WARN, "INI parser: Line 13 was skipped: no equal sign"},
        {Severity::WARN,
         "INI parser: Section beginning on line 16 has an invalid name and defaulted to the unnammed section"},
    };
    const auto entries = rec.snapshot();
    ASSERT_EQ(entries.size(), expected_warnings.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(entries[i].code, expected_warnings[i].first);
        EXPECT_EQ(entries[i].message, expected_warnings[i].second);
    }
}

TEST(IniParser, HintConversions)
{
    // One row per value: the hinted type, the type the parser should end with, the expected stored
    // number, and whether one conversion warning is logged.
    struct Case
    {
        const char* value;
        Type hint;
        Type type;
        long long int_value;
        double double_value;
        bool warns;
    };
    // Int64 and Double accept a valid leading part and leading blanks (12abc gives 12, 2.5e3x
    // gives 2500), while NaN, the infinities and out-of-range values fall back to String; Bool
    // accepts 1 and False but not TRUE or a leading blank.
    const Case cases[] = {
        {"12abc", Type::Int64, Type::Int64, 12, 0, false},
        {"  -7", Type::Int64, Type::Int64, -7, 0, false},
        {"abc", Type::Int64, Type::String, 0, 0, true},
        {"99999999999999999999", Type::Int64, Type::String, 0, 0, true},  // out of range
        {"2.5e3x", Type::Double, Type::Double, 0, 2500, false},
        {"x2.5", Type::Double, Type::String, 0, 0, true},
        {"nan", Type::Double, Type::String, 0, 0, true},  // converts, but is not a finite number
        {"-inf", Type::Double, Type::String, 0, 0, true},
        {"1e999", Type::Double, Type::String, 0, 0, true},  // out of range
        {"1", Type::Bool, Type::Bool, 1, 0, false},
        {"False", Type::Bool, Type::Bool, 0, 0, false},
        {"TRUE", Type::Bool, Type::String, 0, 0, true},
        {" true", Type::Bool, Type::String, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        ini::Settings hints;
        hints.unnamed_section().add_or_replace_setting(ini::Setting("k", c.hint));
        test::LogRecorder rec;
        const ini::Settings doc = parse(std::string("k=") + c.value + "\n", hints, rec.fn);
        const ini::Setting* s = doc.unnamed_section().get_setting("k");
        ASSERT_NE(s, nullptr) << c.value;
        EXPECT_EQ(s->type, c.type) << c.value;
        // The text is kept verbatim whether the conversion succeeds or fails.
        EXPECT_EQ(s->text, c.value);
        // Bool values are stored as 0 or 1 in int_value, so they are checked together with Int64.
        if (c.type == Type::Int64 || c.type == Type::Bool) { EXPECT_EQ(s->int_value, c.int_value) << c.value; }
        if (c.type == Type::Double) { EXPECT_EQ(s->double_value, c.double_value) << c.value; }
        // Each failed conversion logs exactly one warning, and each success logs none.
        EXPECT_EQ(rec.count(Severity::WARN, "INI parser: Could not convert \""), c.warns ? 1u : 0u) << c.value;
    }
}

TEST(IniParser, ApplyTypeHintsRebuildsSettingsInPlace)
{
    // With empty hints every value is parsed as a String; apply_type_hints then converts the
    // hinted names afterwards, keeping their order.
    ini::Settings doc = parse("version=4\n[gui]\nfoo=bar\nwidth=640\ndark=maybe\n", ini::Settings(), {});
    EXPECT_EQ(doc.find_section("gui")->get_setting("width")->type, Type::String);
    test::LogRecorder rec;
    ini::apply_type_hints(doc, make_hints(), rec.fn);
    EXPECT_EQ(doc.unnamed_section().get_setting("version")->get_value_as<long long>(), 4);
    const auto& gui = *doc.find_section("gui");
    EXPECT_EQ(gui.setting_names(), (std::vector<std::string>{"foo", "width", "dark"}));
    EXPECT_EQ(gui.get_setting("width")->get_value_as<long long>(), 640);
    EXPECT_EQ(gui.get_setting("dark")->type, Type::String);
    // A failed conversion leaves the setting as a String and logs one warning that names the
    // rejected text.
    EXPECT_EQ(rec.count(Severity::WARN, "Could not convert \"maybe\" to Bool"), 1u);
}

// The parser promises never to throw, whatever the bytes: random input, biased towards the
// characters that steer it, must give a well-formed document.
TEST(IniParser, NeverThrowsOnArbitraryBytes)
{
    // The fixed seed makes each run produce the same 4000 inputs, so any failure can be
    // reproduced.
    std::mt19937 rng(20261212);
    // Brackets, '=', comment signs, line endings and identifier characters steer the parser into
    // its header, setting and comment paths.
    const std::string steering = "[]=#;\n\n\r \tab.9-_";
    const ini::Settings hints = make_hints();
    std::size_t nb_settings = 0;
    for (int round = 0; round < 4000; ++round)
    {
        std::string text(std::uniform_int_distribution<std::size_t>(0, 600)(rng), '\0');
        for (char& c : text)
        {
            // About half the characters come from the steering set and half are arbitrary bytes,
            // NUL and bytes above 127 included.
            c = (rng() % 2) ? steering[rng() % steering.size()] : static_cast<char>(rng() % 256);
        }
        // Every third input starts inside gui with a width setting, so the Int64 hint conversion
        // is reached on random text.
        if (round % 3 == 0) { text = "[gui]\nwidth=" + text; }
        ini::Settings doc;
        std::size_t nb_logged = 0;
        ASSERT_NO_THROW(doc = parse(text, hints, [&nb_logged](int, std::string_view) { ++nb_logged; }));
        // Even empty or garbage input yields a document whose first section is the unnamed one.
        ASSERT_FALSE(doc.sections.empty());
        ASSERT_TRUE(doc.sections.front().name.empty());
        std::set<std::string> section_names;
        for (std::size_t i = 0; i < doc.sections.size(); ++i)
        {
            const auto& section = doc.sections[i];
            // Named sections must have valid ids and unique names, and within each section the
            // setting names must also be valid and unique.
            if (i > 0) { ASSERT_TRUE(stdutils::string::is_valid_id(section.name)); }
            ASSERT_TRUE(section_names.insert(section.name).second);
            std::set<std::string> names;
            for (const auto& s : section.settings)
            {
                ASSERT_TRUE(stdutils::string::is_valid_id(s.name));
                ASSERT_TRUE(names.insert(s.name).second);
                ++nb_settings;
            }
        }
    }
    // Guards against a generator that never reaches the setting paths, which would leave the
    // checks above passing without testing anything.
    EXPECT_GT(nb_settings, 100u);  // the input did reach the setting paths
}

// ---------------------------------------------------------------------------------------------

TEST(IniWriter, WritesHeaderUnnamedSettingsThenSections)
{
    ini::Settings doc;
    doc.unnamed_section().add_or_replace_setting(ini::Setting("a", "1"));
    doc.find_or_create_section("s").add_or_replace_setting(ini::Setting("b", true));
    // The layout is the header comment, then the unnamed settings, a blank line, and each section
    // with its settings.
    EXPECT_EQ(save(doc, "H"), "# H\na=1\n\n[s]\nb=true\n");

    doc.find_or_create_section("empty");
    doc.find_or_create_section("s").add_or_replace_setting(ini::Setting("d", 1.5));
    // An empty section is still written as its header line, and sections appear in the order they
    // were created.
    EXPECT_EQ(save(doc), "a=1\n\n[s]\nb=true\nd=1.500000\n\n[empty]\n");

    // What was written reads back to the same document.
    const ini::Settings back = parse(save(doc, "H"), ini::Settings(), {});
    // Documents are compared through their saved text, since the written file must read back to
    // the same output.
    EXPECT_EQ(save(back, "H"), save(doc, "H"));
}

TEST(IniFile, SaveAndParseFiles)
{
    // The folder name carries the process id so that concurrent runs do not collide, and
    // remove_all clears anything left from an earlier run.
    const fs::path folder = fs::temp_directory_path() / ("pelmora_ini_file_test_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "quillery.ini";

    test::LogRecorder rec;
    // A missing file gives an empty document, which saves as "", and logs a single ERR naming the
    // path.
    EXPECT_EQ(save(ini::parse_from_file(file, make_hints(), rec.fn)), "");
    EXPECT_EQ(rec.count(Severity::ERR, "Cannot open file: \"" + file.string() + "\""), 1u);

    ini::Settings doc;
    doc.find_or_create_section("gui").add_or_replace_setting(ini::Setting("width", 1024));
    ASSERT_TRUE(ini::save_as_file(file, doc, rec.fn, "Pelmora"));
    const ini::Settings back = ini::parse_from_file(file, make_hints(), rec.fn);
    EXPECT_EQ(back.find_section("gui")->get_setting("width")->get_value_as<int>(), 1024);
    // Counts the folder entries whose path contains ".tmp", which are the temporary files a save
    // leaves behind.
    const auto leftovers = [&folder] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(folder)) { n += e.path().string().find(".tmp") != std::string::npos; }
        return n;
    };
    EXPECT_EQ(leftovers(), 0);

    // A save that cannot complete leaves the previous file as it was: here the target is a
    // folder that the finished temporary file cannot replace.
    const fs::path blocked = folder / "blocked.ini";
    // The target is a non-empty directory, so the finished temporary file cannot replace it and
    // the save must fail.
    fs::create_directories(blocked / "inside");
    EXPECT_FALSE(ini::save_as_file(blocked, doc, rec.fn, "Pelmora"));
    EXPECT_EQ(rec.count(Severity::ERR, "Could not replace file "), 1u);
    // The failed save leaves the directory in place and removes its own temporary file.
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    EXPECT_EQ(leftovers(), 0);
    fs::remove_all(folder);
}
