// Unit tests of daconftest's configuration reader: substitution, templates,
// the XML searches and the loading of files that include each other.
#include <stdlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "captured.hpp"
#include "daconf.hpp"
#include "proc.hpp"

namespace {

using daconf::DAConfig;
using daconf::TemplateKind;

// Everything but the globals keeps its default, so a result can come from nowhere but these pairs
// and the process environment.
DAConfig WithGlobals(std::vector<std::pair<std::string, std::string>> globals) {
    DAConfig cfg;
    cfg.globals = std::move(globals);
    return cfg;
}

TEST(DAConfSubst, ReferencesResolveLeftToRightAndStopAtTheFirstUnknown) {
    // The variable bears the same name as one of the globals below, so the winning source shows in
    // the result. It stays set after the loop, and the check without globals relies on that.
    setenv("DACONF_TEST_ENV", "fromenv", 1);
    // ONS refers to LEAF, stored in lower case, so it resolves in two rounds: "${ONS}" to
    // "Root/${LEAF}" to "Root/Chassis". A names itself, while B and C name each other.
    const DAConfig cfg = WithGlobals({{"ONS", "Root/${LEAF}"}, {"leaf", "Chassis"}, {"A", "${A}"}, {"B", "${C}x"},
                                      {"C", "${B}y"}, {"DACONF_TEST_ENV", "global"}});
    struct Case {
        const char* text;
        std::string expected;
    } cases[] = {
        {"ons=${ONS}", "ons=Root/Chassis"},  // a global's own references, names without case
        {"${NOPE} ${ONS}", "${NOPE} ${ONS}"},  // the first unknown reference ends it
        {"${ONS} ${NOPE} ${ONS}", "Root/Chassis ${NOPE} ${ONS}"},
        {"$ONS ${", "$ONS ${"},
        {"${DACONF_TEST_ENV}", "global"},  // globals before the environment
        {"${PATH_NOT_SET_X}", "${PATH_NOT_SET_X}"},
    };
    for (const Case& c : cases) EXPECT_EQ(daconf::SubstStrReplace(cfg, c.text), c.expected) << c.text;
    EXPECT_EQ(daconf::SubstStrReplace(WithGlobals({}), "${DACONF_TEST_ENV}"), "fromenv");

    // Self and mutual references end after a bounded number of replacements.
    EXPECT_EQ(daconf::SubstStrReplace(cfg, "v=${A}"), "v=${A}");
    // The text goes "${B}", "${C}x", "${B}yx" and so on, one letter longer each round. Where it
    // stops depends on the bound, so the checks ask for no exact text: a reference must be left
    // over and the length must stay within the limit.
    const std::string cycle = daconf::SubstStrReplace(cfg, "${B}");
    EXPECT_LE(cycle.size(), daconf::kMaxTextLen);
    EXPECT_NE(cycle.find("${"), std::string::npos);
    // A growing text stops before the bound, with what was resolved so far.
    const DAConfig grow = WithGlobals({{"G", "${G}${G}"}});
    // Replacing the four characters "${G}" by eight adds four characters and one more reference
    // each time, so this text runs towards the length limit instead of going round at one size.
    const std::string g = daconf::SubstStrReplace(grow, "${G}");
    EXPECT_LE(g.size(), daconf::kMaxTextLen);
}

// The kind decides which argument the expansion has to offer, and a template may use no other. In
// printf terms %n writes through a pointer, * takes a further argument and l changes the
// argument's size, so none of them fits a single plain integer. "%%" takes no argument and is
// accepted even in a plain template.
TEST(DAConfTemplates, OnlyTheOneConversionOfTheirKind) {
    struct Case {
        const char* t;
        TemplateKind kind;
        bool valid;
    } cases[] = {
        {"Threshold=%u", TemplateKind::kInteger, true},
        {"v=%04X w=%%", TemplateKind::kInteger, true},
        {"no conversion", TemplateKind::kInteger, true},
        {"%d %d", TemplateKind::kInteger, false},
        {"%s", TemplateKind::kInteger, false},
        {"%n", TemplateKind::kInteger, false},
        {"%ld", TemplateKind::kInteger, false},
        {"%*d", TemplateKind::kInteger, false},
        {"%999d", TemplateKind::kInteger, false},
        {"100%", TemplateKind::kInteger, false},
        {"value: %s", TemplateKind::kText, true},
        {"%-10.5s|", TemplateKind::kText, true},
        {"%s %s", TemplateKind::kText, false},
        {"%d", TemplateKind::kText, false},
        {"%x", TemplateKind::kText, false},
        {"ObjCount=1", TemplateKind::kPlain, true},
        {"rate=50%%", TemplateKind::kPlain, true},
        {"ObjCount=%u", TemplateKind::kPlain, false},
    };
    for (const Case& c : cases) EXPECT_EQ(daconf::ValidTemplate(c.t, c.kind), c.valid) << c.t;

    // 291 is 0x123, which %04X pads to "0123"; "%%" shrinks to one percent sign.
    EXPECT_EQ(daconf::ExpandTemplate("v=%04X w=%%", TemplateKind::kInteger, 291, nullptr), "v=0123 w=%");
    // 65535 must stay positive under %d; a value narrowed to 16 signed bits would print as -1.
    EXPECT_EQ(daconf::ExpandTemplate("n=%d", TemplateKind::kInteger, 65535, nullptr), "n=65535");
    EXPECT_EQ(daconf::ExpandTemplate("[%s]", TemplateKind::kText, 0, "%n%s"), "[%n%s]");  // the text is data
    // The brackets come from the template, so a null text stands in the result as the word NULL.
    EXPECT_EQ(daconf::ExpandTemplate("[%s]", TemplateKind::kText, 0, nullptr), "[NULL]");
    // Long enough to show a result cut to a small fixed buffer.
    const std::string longText(500, 'x');
    EXPECT_EQ(daconf::ExpandTemplate("%s", TemplateKind::kText, 0, longText.c_str()), longText);
    EXPECT_EQ(daconf::ExpandTemplate("50%%", TemplateKind::kPlain, 0, nullptr), "50%");
}

TEST(DAConfXml, PlainTextSearches) {
    // The two Name values differ in more than case, and the two Num values are written in
    // different bases, so a hit tells which element was found.
    const std::string xml = "<a><ObjCount>2</ObjCount><Name>one</Name><Name>Two</Name><Num>0x10</Num><Num>7</Num></a>";
    EXPECT_EQ(daconf::XMLGetStrValue(xml, "Name", 0), "one");
    EXPECT_EQ(daconf::XMLGetStrValue(xml, "Name", 1), "Two");
    // Instances count from 0, and -1 asks for the last one.
    EXPECT_EQ(daconf::XMLGetStrValue(xml, "Name", -1), "Two");
    EXPECT_FALSE(daconf::XMLGetStrValue(xml, "Name", 2));
    EXPECT_FALSE(daconf::XMLGetStrValue(xml, "Missing", 0));
    // A closing tag with no opening tag before it is no element.
    EXPECT_FALSE(daconf::XMLGetStrValue("</x>", "x", 0));

    size_t after = 0;
    std::string last;
    // The flag before the outputs turns case off. What comes back in last is the element's own
    // spelling, "Two", not the text searched for.
    EXPECT_TRUE(daconf::XMLExistStrValue(xml, 0, "Name", "two", true, &after, &last));
    EXPECT_EQ(last, "Two");
    EXPECT_FALSE(daconf::XMLExistStrValue(xml, 0, "Name", "two", false, &after, &last));
    // Searches go on from the position given.
    EXPECT_TRUE(daconf::XMLExistStrValue(xml, 0, "Name", "one", false, &after, &last));
    // The start is the position the successful search just before left in after, so these two
    // calls must stay in this order. Beyond that point "one" does not occur again.
    EXPECT_FALSE(daconf::XMLExistStrValue(xml, after, "Name", "one", false, &after, &last));
    // Values are compared as numbers: 0x10 in the text equals 16.
    EXPECT_TRUE(daconf::XMLExistNumValue(xml, 0, "Num", 16, false, &after, &last));
    EXPECT_TRUE(daconf::XMLExistNumValue(xml, 0, "Num", 7, false, &after, &last));
    EXPECT_FALSE(daconf::XMLExistNumValue(xml, 0, "Num", 20, false, &after, &last));
    // With the flag set, equality is not needed: 5 is found although the values are 16 and 7, both
    // above it.
    EXPECT_TRUE(daconf::XMLExistNumValue(xml, 0, "Num", 5, true, &after, &last));

    EXPECT_EQ(daconf::ParseNumber("12"), 12u);
    EXPECT_EQ(daconf::ParseNumber("0x1F"), 31u);
    // Hex digits are accepted without a prefix, while "12" above is still read as decimal.
    EXPECT_EQ(daconf::ParseNumber("ff"), 255u);
    EXPECT_FALSE(daconf::ParseNumber("0x"));
    EXPECT_FALSE(daconf::ParseNumber("12 "));
    // This is 2 to the power 32, one more than 32 bits can hold; it is refused, not wrapped to 0.
    EXPECT_FALSE(daconf::ParseNumber("0x100000000"));
}

// GoogleTest builds a new fixture for each test, so the directory, the streams and the
// configuration start fresh.
class DAConfLoad : public ::testing::Test {
protected:
    DAConfLoad() {
        ctl_.pOutStream = cap_.out;
        ctl_.pErrStream = cap_.err;
        cfg_.configPath = dir_.path();
    }
    void Write(const std::string& name, const std::string& text) { testsupport::WriteFile(dir_.file(name), text); }
    s32 LoadMaster(const std::string& name) { return daconf::LoadConfigFile(&ctl_, cfg_, dir_.file(name), true, nullptr); }
    std::string Err() { return Captured::Read(cap_.err); }

    testsupport::TempDir dir_;
    Captured cap_;
    // Borrows the streams of cap_, which closes them in its destructor.
    VNCmdControl ctl_{};
    DAConfig cfg_;
};

TEST_F(DAConfLoad, FilesIncludingEachOtherLoadOnceAndLaterFilesUpdate) {
    Write("daconf.ini", "[GLOBALS]\nNAME=Base\n[SYSTEMMAP]\n291=sys.ini\n"
                        "[t1]\ntype=get\ndesc=${NAME} test\nnvpcmd=luacmd=getobject\n");
    // skipped.ini does not exist either, yet the expected error output names missing.ini alone: an
    // include set to false is not tried.
    Write("sys.ini", "[INCLUDE]\na.ini=true\nskipped.ini=false\n[t1]\ntype=set\ndesc=other\nnvpresult=machineID\n"
                     "[EXCLUSIONLIST]\nt2=1\n");
    // Both files that lead here are included again, which closes the circle.
    Write("a.ini", "[INCLUDE]\nsys.ini=true\ndaconf.ini=true\nmissing.ini=true\n"
                   "[t2]\ntype=get\ndesc=second\nnvpcmd=luacmd=x \"ons=a b\"\n[FAILOKLIST]\nt1=true\n");
    // The master file goes first, so t1 already has its type and description when sys.ini brings a
    // second t1 section.
    ASSERT_EQ(LoadMaster("daconf.ini"), 0);
    ASSERT_EQ(cfg_.systemMap.size(), 1u);
    ASSERT_EQ(daconf::LoadSystemFiles(&ctl_, cfg_, dir_.file("sys.ini")), 0);
    // Runs after the loading, when the tests named by the lists exist: sys.ini excludes t2, which
    // a.ini defines, and a.ini marks t1, which came from the master file.
    daconf::ApplyLists(cfg_);
    EXPECT_EQ(Err(), "Failed to access file: missing.ini\n");
    ASSERT_EQ(cfg_.tests.size(), 2u);
    const daconf::DAConfTestCase& t1 = cfg_.tests.at("t1");
    EXPECT_EQ(t1.type, daconf::kTypeGet);  // type and desc stay from the first file
    EXPECT_EQ(t1.desc, "Base test");
    // The first file gave t1 no result, so the later section fills it in.
    EXPECT_EQ(t1.result, "machineID");
    EXPECT_EQ(t1.failOK, 1);
    const daconf::DAConfTestCase& t2 = cfg_.tests.at("t2");
    // The quotes keep "ons=a b" together as one word and are dropped from it.
    EXPECT_EQ(t2.request, (std::vector<std::string>{"luacmd=x", "ons=a b"}));
    EXPECT_EQ(t2.disabled, 1);
    // The master file, sys.ini and a.ini count once each despite the circle; missing.ini is not
    // counted.
    EXPECT_EQ(cfg_.loaded.size(), 3u);
}

TEST_F(DAConfLoad, RefusedSections) {
    // Sixteen words are the most a get test takes: the row with these alone loads, and the row
    // with one more is refused.
    const std::string words16 = "w1=1 w2=2 w3=3 w4=4 w5=5 w6=6 w7=7 w8=8 w9=9 w10=1 w11=1 w12=1 w13=1 w14=1 w15=1 w16=1";
    struct Case {
        std::string body;
        s32 status;
        std::string message;
    } cases[] = {
        {"[t]\ndesc=d\nnvpcmd=x=1\n", 264, "Error section: t, required key not present: type\n"},
        {"[t]\ntype=get\ndesc=\nnvpcmd=x=1\n", 264, "Error section: t, required key is empty: desc\n"},
        {"[t]\ntype=put\ndesc=d\nnvpcmd=x=1\n", 264, "Error section: t, unknown type: put\n"},
        {"[t]\ntype=set\ndesc=d\nnvpcmd=x=1\nsetvalue=v=%u\n", 264,
         "Error section: t, required key not present: nvpcmdverify\n"},
        {"[t]\ntype=get\ndesc=d\nnvpcmd=" + words16 + "\n", 0, ""},
        {"[t]\ntype=get\ndesc=d\nnvpcmd=" + words16 + " w17=1\n", 264,
         "Error section: t, invalid format: " + words16 + " w17=1\n"},
        // A set test's value word is the 18th.
        {"[t]\ntype=set\ndesc=d\nnvpcmd=" + words16 + "\nnvpcmdverify=a=1\nsetvalue=v=%u\n", 264,
         "Error section: t, invalid format: " + words16 + "\n"},
        {"[t]\ntype=set\ndesc=d\nnvpcmd=x=1\nnvpcmdverify=a=1\nsetvalue=v=%s\n", 264,
         "Error section: t, invalid format: v=%s\n"},
        {"[t]\ntype=set\ndesc=d\nnvpcmd=x=1\nnvpcmdverify=a=1\nsetvalue=v=%u\nnvpresult=v=%u w=%u\n", 264,
         "Error section: t, invalid format: v=%u w=%u\n"},
        {"[t]\ntype=get\ndesc=d\nnvpcmd=x=1\nnvpresult=v=%d\n", 264, "Error section: t, invalid format: v=%d\n"},
        {"[t]\ntype=get\ndesc=d\nnvpcmd=x=1\nresultdesc=%s %n\n", 264, "Error section: t, invalid format: %s %n\n"},
        {"[t]\ntype=get\ndesc=d\nnvpcmd=x=1\nresultinstance=-1\n", 264, "Error section: t, invalid format: -1\n"},
        {"; nothing\n", 256, "Error parsing config file: " + dir_.file("c.ini") + "\ninvalid format: no sections\n"},
    };
    for (const Case& c : cases) {
        // Drops the section t and the record of loaded files left by the previous row, since c.ini
        // is rewritten under the same name. The path set by the fixture goes too, which does no
        // harm because no body includes another file.
        cfg_ = DAConfig{};
        Write("c.ini", c.body);
        // A capture is read from its start, so a shared one would mix in messages of earlier rows.
        // It closes at the end of the row, so the control block must be given the new stream
        // before each load.
        Captured cap;
        ctl_.pErrStream = cap.err;
        EXPECT_EQ(LoadMaster("c.ini"), c.status) << c.body;
        EXPECT_EQ(Captured::Read(cap.err), c.message) << c.body;
    }
}

// Both functions hand back memory that the caller releases with SMFreeGeneric, or null when there
// is nothing to return.
TEST(PlatsvcAdditions, EnvDupAndIniValueCopies) {
    setenv("DACONF_TEST_DUP", "some value", 1);
    astring* v = SMEnvDup("DACONF_TEST_DUP");
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "some value");
    SMFreeGeneric(v);
    EXPECT_EQ(SMEnvDup("DACONF_TEST_UNSET_NAME"), nullptr);
    EXPECT_EQ(SMEnvDup(""), nullptr);

    testsupport::TempDir dir;
    const std::string ini = dir.file("x.ini");
    testsupport::WriteFile(ini, "[Sec]\nKey = " + std::string(9000, 'v') + "\nEmpty=\n");
    // Section and key are found without regard to case, and the blanks around "=" are not part of
    // the value.
    v = SMReadINISectionKeyUTF8Value("sec", "KEY", nullptr, ini.c_str(), TRUE);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(v), std::string(9000, 'v'));  // longer than one fixed buffer
    SMFreeGeneric(v);
    // A key that is present but empty yields an empty string; the default is for a missing key.
    v = SMReadINISectionKeyUTF8Value("Sec", "Empty", "dflt", ini.c_str(), TRUE);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "");
    SMFreeGeneric(v);
    // Even the default comes back as memory to release, so callers need not tell the two cases
    // apart.
    v = SMReadINISectionKeyUTF8Value("Sec", "Nope", "dflt", ini.c_str(), TRUE);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "dflt");
    SMFreeGeneric(v);
    EXPECT_EQ(SMReadINISectionKeyUTF8Value("Sec", "Nope", nullptr, ini.c_str(), TRUE), nullptr);
    // A missing file looks the same to the caller as a missing key.
    EXPECT_EQ(SMReadINISectionKeyUTF8Value("Sec", "Key", nullptr, dir.file("none.ini").c_str(), TRUE), nullptr);
}

}  // namespace
