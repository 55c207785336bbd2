#include <string>
#include <vector>

#include "localkiv.hpp"

using testsupport::Count;
using testsupport::Has;

namespace {

const std::string kFailed = "ERROR: Failed to get object value.";

std::string Zeros(size_t bytes) { return std::string(2 * bytes, '0'); }

class PowerTest : public testsupport::LocalKivTest {
protected:
    void SetUp() override {
        LocalKivTest::SetUp();
        if (IsSkipped()) return;
        Type("0x01");  // a monolithic server: the cap is writable, the supplies are shown
    }

    testsupport::RunResult Get(const std::string& object) {
        return Korvex({"getconfig", "-g", "cfgServerPower", "-o", object});
    }
    testsupport::RunResult Set(const std::string& object, const std::string& value) {
        return Korvex({"config", "-g", "cfgServerPower", "-o", object, value});
    }
    testsupport::RunResult Supply(int index, const std::string& object) {
        return Korvex({"getconfig", "-g", "cfgServerPowerSupply", "-i", std::to_string(index), "-o", object});
    }
    // The value a getter printed, without its line end.
    static std::string Value(const testsupport::RunResult& r) {
        std::string v = r.out;
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
        return v;
    }
    size_t Sent(const std::string& cmd) { return Count(Log(), "\"cmd\":\"" + cmd + "\""); }
};

TEST_F(PowerTest, ReadingsTotalsAndHistory) {
    Kivctl({"power", "reading", "1", "watts=300", "amps=42"});
    Kivctl({"power", "totals", "1", "peaktime=60", "peakamp=15", "peak=300", "cuml=4294967295",
            "start=4102444800"});
    struct Case {
        const char* object;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"cfgServerActualPowerConsumption", "300 AC W | 1024 Btu/hr"},
        {"cfgServerActualAmperageConsumption", "4.20 Amps"},
        {"cfgServerPeakPowerConsumption", "300 AC W | 1024 Btu/hr"},
        {"cfgServerPeakPowerConsumptionTimestamp", "Thu Jan  1 00:01:00 1970"},
        {"cfgServerPeakAmperage", "1.50 Amps"},
        // Unsigned all the way: the cumulative value and a stamp past 2038.
        {"cfgServerCumulativePowerConsumption", "4294967295 AC W | 14658723378 Btu/hr"},
        {"cfgServerCumulativePowerConsumptionTimeStamp", "Fri Jan  1 00:00:00 2100"},
        {"cfgServerPowerStatus", "1"},
    };
    for (const Case& c : cases) {
        auto r = Get(c.object);
        EXPECT_EQ(r.status, 0) << c.object << r.err;
        EXPECT_EQ(Value(r), c.text) << c.object;
    }

    // The present reading starts at instance 0, which this Kiv does not have.
    ClearLog();
    Get("cfgServerActualPowerConsumption");
    std::string log = Log();
    EXPECT_TRUE(Has(log, "\"cmd\":\"b3\",\"reqlen\":\"00000004\",\"rsplen\":\"0000000b\",\"data\":\"0a00\",\"cc\":\"cb\""))
        << log;
    EXPECT_TRUE(Has(log, "\"data\":\"0a01\",\"cc\":\"00\"")) << log;

    // The averages exactly as the Kiv may send them (revision 1).
    Kivctl({"fault", "add", "HBRIDGECommand", "reply=012C015E019001C20100000000", "1", "cmd=59",
            "data=00eb0000"});
    auto r = Get("cfgServerPowerLastWeekAvg");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Value(r), "450 AC W | 1536 Btu/hr");
    Kivctl({"power", "max", "weektime=86400"});
    EXPECT_EQ(Value(Get("cfgServerPowerLastWeekMaxTime")), "Fri Jan  2 00:00:00 1970");
}

TEST_F(PowerTest, RefusedReadingsFailAndShowNothing) {
    // A refused single request.
    Kivctl({"fault", "add", "HBRIDGECommand", "cc=C1", "1", "cmd=59", "data=00eb0000"});
    ClearLog();
    auto r = Get("cfgServerPowerLastWeekAvg");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Has(r.err, kFailed)) << r.err;
    EXPECT_EQ(Sent("59"), 1u);

    // Every way a request can fail, on the last field of the maxima reply.
    for (const char* kind : {"noreply", "drvstatus=3", "rspstatus=1", "short", "cc=CB"}) {
        Kivctl({"fault", "add", "HBRIDGECommand", kind, "1", "cmd=59", "data=00ec0000"});
        r = Get("cfgServerPowerLastWeekMaxTime");
        EXPECT_EQ(r.status, 1) << kind;
        EXPECT_FALSE(Has(r.out, "1970")) << kind << r.out;
    }

    // Totals: instance 1 refuses, instance 2 answers.
    Kivctl({"power", "totals", "2", "peak=275"});
    Kivctl({"fault", "add", "HBRIDGECommand", "cc=C1", "1", "cmd=9c", "data=0a01"});
    ClearLog();
    r = Get("cfgServerPeakPowerConsumption");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Value(r), "275 AC W | 939 Btu/hr");
    EXPECT_EQ(Sent("9c"), 2u);

    // No instance answers: eight requests and a failure, never 0 W.
    Kivctl({"power", "del", "totals", "1"});
    Kivctl({"power", "del", "totals", "2"});
    ClearLog();
    r = Get("cfgServerPeakPowerConsumption");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(Has(r.out, "0 AC W")) << r.out;
    EXPECT_EQ(Sent("9c"), 8u);
    r = Get("cfgServerPeakPowerConsumptionTimestamp");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(Has(r.out, "1970")) << r.out;
    Kivctl({"power", "del", "reading", "1"});
    ClearLog();
    r = Get("cfgServerActualAmperageConsumption");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(Has(r.out, "Amps")) << r.out;
    EXPECT_EQ(Sent("b3"), 9u);
}

TEST_F(PowerTest, HeadroomKeepsItsEightTries) {
    Kivctl({"power", "headroom", "inst=120", "peak=80"});
    Kivctl({"fault", "add", "HBRIDGECommand", "cc=C0", "7", "cmd=bb"});
    ClearLog();
    auto r = Get("cfgServerPowerInstHeadroom");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Value(r), "120 AC W | 410 Btu/hr");
    EXPECT_EQ(Sent("bb"), 8u);

    Kivctl({"fault", "add", "HBRIDGECommand", "cc=C0", "8", "cmd=bb"});
    ClearLog();
    r = Get("cfgServerPowerPeakHeadroom");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, kFailed)) << r.err;
    EXPECT_EQ(Sent("bb"), 8u);
}

TEST_F(PowerTest, CapForms) {
    Kivctl({"power", "cap", "cap=350", "max=500", "min=200"});
    EXPECT_EQ(Value(Get("cfgServerPowerCapPercent")), "50");
    EXPECT_EQ(Value(Get("cfgServerPowerCapWatts")), "350 AC W");
    EXPECT_EQ(Value(Get("cfgServerPowerCapBtuhr")), "1195 Btu/hr");

    Kivctl({"power", "cap", "cap=65535", "max=100", "min=100"});
    for (const char* object : {"cfgServerPowerCapPercent", "cfgServerPowerCapBtuhr"}) {
        auto r = Get(object);
        EXPECT_EQ(r.status, 1) << object;
        EXPECT_EQ(r.out, "") << object;
        EXPECT_TRUE(Has(r.err, kFailed)) << object << r.err;
    }
    EXPECT_EQ(Value(Get("cfgServerPowerCapWatts")), "65535 AC W");
    EXPECT_EQ(Value(Get("cfgServerMaxPowerCapacity")), "100 AC W | 343 Btu/hr");
    EXPECT_EQ(Value(Get("cfgServerMinPowerCapacity")), "100 AC W | 340 Btu/hr");

    // An empty range has no percentage.
    Kivctl({"power", "cap", "cap=100"});
    auto r = Get("cfgServerPowerCapPercent");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");

    // The cap read refused: nothing shown.
    Kivctl({"fault", "add", "HBRIDGECommand", "cc=C1", "1", "cmd=59", "data=00ea0000"});
    r = Get("cfgServerPowerCapWatts");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

TEST_F(PowerTest, CapSettersSendOnceOrNothing) {
    Kivctl({"power", "cap", "cap=400", "max=500", "min=200"});
    struct Case {
        const char* object;
        const char* value;
        const char* cap;   // little-endian hex of the cap sent
    };
    const std::vector<Case> sent = {
        {"cfgServerPowerCapWatts", "300", "2c01"},
        {"cfgServerPowerCapPercent", "50", "5e01"},
        {"cfgServerPowerCapPercent", "0", "c800"},
        {"cfgServerPowerCapPercent", "100", "f401"},
        {"cfgServerPowerCapBtuhr", "1024", "2c01"},
    };
    for (const Case& c : sent) {
        ClearLog();
        auto r = Set(c.object, c.value);
        EXPECT_EQ(r.status, 0) << c.object << " " << c.value << r.err;
        EXPECT_TRUE(Has(r.out, "Object value modified successfully")) << r.out;
        std::string log = Log();
        EXPECT_EQ(Count(log, "\"netfn\":\"06\",\"cmd\":\"58\",\"reqlen\":\"0000000f\",\"rsplen\":\"00000005\",\"data\":\"ea" +
                                 std::string(c.cap) + Zeros(10) + "\""),
                  1u)
            << c.object << " " << c.value << log;
    }
    auto r = Get("cfgServerPowerCapWatts");
    EXPECT_EQ(Value(r), "300 AC W");
    // The range stays the Kiv's own.
    EXPECT_EQ(Value(Get("cfgServerMaxPowerCapacity")), "500 AC W | 1708 Btu/hr");

    const std::vector<std::pair<const char*, const char*>> refused = {
        {"cfgServerPowerCapWatts", "70000"}, {"cfgServerPowerCapWatts", "-1"},
        {"cfgServerPowerCapWatts", "0"},     {"cfgServerPowerCapWatts", "abc"},
        {"cfgServerPowerCapWatts", "65535"}, {"cfgServerPowerCapPercent", "101"},
        {"cfgServerPowerCapPercent", "-5"},  {"cfgServerPowerCapBtuhr", "0"},
        {"cfgServerPowerCapBtuhr", "250000"},
    };
    for (const auto& [object, value] : refused) {
        ClearLog();
        r = Set(object, value);
        EXPECT_NE(r.status, 0) << object << " " << value;
        EXPECT_FALSE(Has(r.out, "Object value modified successfully")) << object << " " << value;
        EXPECT_EQ(Sent("58"), 0u) << object << " " << value;
    }

    // A refused cap is reported and not sent again.
    Kivctl({"fault", "add", "HBRIDGECommand", "cc=C1", "1", "cmd=58"});
    ClearLog();
    r = Set("cfgServerPowerCapWatts", "250");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(Sent("58"), 1u);

    // The switch.
    ClearLog();
    r = Set("cfgServerPowerCapEnable", "1");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(Log(), "\"cmd\":\"ba\",\"reqlen\":\"00000004\",\"rsplen\":\"00000004\",\"data\":\"0001\"")) << Log();
    EXPECT_EQ(Value(Get("cfgServerPowerCapEnable")), "1");
    Kivctl({"fault", "add", "HBRIDGECommand", "cc=C1", "1", "cmd=ba"});
    ClearLog();
    r = Set("cfgServerPowerCapEnable", "0");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(Sent("ba"), 1u);
    r = Set("cfgServerPowerCapEnable", "yes");
    EXPECT_NE(r.status, 0);
}

TEST_F(PowerTest, Clears) {
    ClearLog();
    auto r = Set("cfgServerPowerConsumptionClear", "1");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string log = Log();
    EXPECT_TRUE(Has(log, "\"cmd\":\"9d\",\"reqlen\":\"00000005\",\"rsplen\":\"00000004\",\"data\":\"0a0103\"")) << log;
    EXPECT_EQ(Sent("9d"), 1u);
    EXPECT_TRUE(Has(Kivctl({"power", "show"}), "power.cleared.1 = 03"));

    ClearLog();
    EXPECT_EQ(Set("cfgServerPowerConsumptionClear", "0").status, 0);
    EXPECT_EQ(Sent("9d"), 0u);
    EXPECT_NE(Set("cfgServerPowerConsumptionClear", "yes").status, 0);
    EXPECT_EQ(Sent("9d"), 0u);

    ClearLog();
    EXPECT_EQ(Set("cfgServerPeakPowerClear", "1").status, 0);
    EXPECT_EQ(Set("cfgServerCumulativePowerClear", "1").status, 0);
    log = Log();
    EXPECT_TRUE(Has(log, "\"data\":\"0a0102\"")) << log;
    EXPECT_TRUE(Has(log, "\"data\":\"0a0101\"")) << log;

    // Instance 1 refuses: the clear goes to instance 2, once each.
    Kivctl({"power", "totals", "2", "peak=10"});
    Kivctl({"fault", "add", "HBRIDGECommand", "cc=C1", "1", "cmd=9d"});
    ClearLog();
    EXPECT_EQ(Set("cfgServerPeakPowerClear", "1").status, 0);
    log = Log();
    EXPECT_EQ(Count(log, "\"data\":\"0a0102\""), 1u) << log;
    EXPECT_EQ(Count(log, "\"data\":\"0a0202\""), 1u) << log;

    // No instance takes it: a failure after one request per instance.
    Kivctl({"power", "del", "totals", "1"});
    Kivctl({"power", "del", "totals", "2"});
    ClearLog();
    r = Set("cfgServerPowerConsumptionClear", "1");
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(Has(r.out, "Object value modified successfully"));
    EXPECT_EQ(Sent("9d"), 8u);
}

TEST_F(PowerTest, Supplies) {
    Kivctl({"power", "psu", "1", "status=3", "amps=125", "type=1", "in=350", "out=600", "fw=A00"});
    ClearLog();
    auto r = Supply(1, "cfgServerPowerSupplyOnlineStatus");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Value(r), "Present|PSU failure");
    EXPECT_TRUE(Has(Log(), "\"netfn\":\"30\",\"cmd\":\"b0\",\"reqlen\":\"00000004\",\"rsplen\":\"0000001c\","
                           "\"data\":\"0a01\""))
        << Log();
    struct Case {
        const char* object;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"cfgServerPowerSupplyCurrentDraw", "12.50 Amps"}, {"cfgServerPowerSupplyType", "DC"},
        {"cfgServerPowerSupplyMaxInputPower", "350 W"},    {"cfgServerPowerSupplyMaxOutputPower", "600 W"},
        {"cfgServerPowerSupplyFwVer", "A00"},              {"cfgServerPowerSupplyIndex", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Value(Supply(1, c.object)), c.text) << c.object;

    Kivctl({"power", "psu", "1", "status=0"});
    EXPECT_EQ(Value(Supply(1, "cfgServerPowerSupplyOnlineStatus")), "Absent");
    Kivctl({"power", "psu", "1", "status=255"});
    EXPECT_EQ(Value(Supply(1, "cfgServerPowerSupplyOnlineStatus")),
              "Present|PSU failure|Predictive failure|Input lost|Input lost or out-of-range|Input present but "
              "out-of-range|Configuration error|Low input voltage");

    // A supply that does not answer is a failure, not "Absent".
    r = Supply(5, "cfgServerPowerSupplyOnlineStatus");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(Has(r.out, "Absent")) << r.out;
    r = Supply(5, "cfgServerPowerSupplyCurrentDraw");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(Has(r.out, "Amps")) << r.out;

    // The available power is the first supply that answers.
    Kivctl({"fault", "add", "HBRIDGECommand", "cc=C1", "1", "cmd=b0", "data=0a01"});
    EXPECT_EQ(Value(Get("cfgServerPowerAllocation")), "750 AC W | 2560 Btu/hr");
    for (int i = 1; i <= 2; ++i) Kivctl({"power", "del", "psu", std::to_string(i)});
    ClearLog();
    r = Get("cfgServerPowerAllocation");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Sent("b0"), 8u);
}

TEST_F(PowerTest, ModularKiv) {
    Type("0x81");
    auto r = Get("cfgServerPowerCapEnable");
    EXPECT_EQ(r.status, 11);
    EXPECT_TRUE(Has(r.err, "The specified option is not supported with the interface being used.")) << r.err;
    EXPECT_TRUE(Has(r.out + r.err, "NOTE: ")) << r.out << r.err;
    // The cap is read only here.
    r = Set("cfgServerPowerCapWatts", "300");
    EXPECT_NE(r.status, 0);
}

TEST_F(PowerTest, PcieAllocationThroughTheMiddleware) {
    Type("0x81");
    const std::string read = "korvex getconfig -g cfgServerPower -o cfgServerPowerPCIeAllocation";
    const std::string write = "korvex config -g cfgServerPower -o cfgServerPowerPCIeAllocation";
    // Without the middleware there is no allocation to show or set.
    auto r = Get("cfgServerPowerPCIeAllocation");
    EXPECT_EQ(r.status, 11);
    EXPECT_TRUE(Has(r.err, "The specified option is not supported with the interface being used.")) << r.err;
    r = Set("cfgServerPowerPCIeAllocation", "75");
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(Has(r.out, "Object value modified successfully"));

    Kivctl({"mw", "on"});
    Kivctl({"mw", "script", read, "25 W AC\r\n"});
    r = Get("cfgServerPowerPCIeAllocation");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Value(r), "25 W AC");
    Kivctl({"mw", "scripts", "--clear"});
    Kivctl({"mw", "script", read, "ERROR: Not available\r\n"});
    r = Get("cfgServerPowerPCIeAllocation");
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(Has(r.out, "Not available")) << r.out;

    Kivctl({"mw", "script", write + " 75", "\r\n"});
    ClearLog();
    r = Set("cfgServerPowerPCIeAllocation", "75 W");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(Log(), write + " 75")) << Log();
    ClearLog();
    r = Set("cfgServerPowerPCIeAllocation", "W75");
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(Has(Log(), write)) << Log();
    Kivctl({"mw", "script", write + " 80", "ERROR: Invalid value\r\n"});
    r = Set("cfgServerPowerPCIeAllocation", "80");
    EXPECT_NE(r.status, 0);
}

TEST_F(PowerTest, SaveLoadSaveAgain) {
    const std::string first = statePath + "/first.cfg", second = statePath + "/second.cfg";
    Kivctl({"power", "cap", "cap=350", "max=500", "min=200"});
    auto r = Korvex({"getconfig", "-f", first});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string saved = testsupport::ReadFile(first);
    EXPECT_TRUE(Has(saved, "cfgServerPowerCapWatts=350 AC W")) << saved;
    EXPECT_TRUE(Has(saved, "cfgServerPowerCapPercent=50")) << saved;
    // Supplies 1 and 2 are there; the absent ones stay out of the file.
    EXPECT_EQ(Count(saved, "[cfgServerPowerSupply]"), 2u) << saved;

    // The cap already shows every form of the file: nothing is sent.
    ClearLog();
    r = Korvex({"config", "-f", first});
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(Count(Log(), "\"data\":\"ea"), 0u) << Log();
    EXPECT_EQ(Sent("9d"), 0u);
    r = Korvex({"getconfig", "-f", second});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testsupport::ReadFile(second), saved);

    // With the middleware on the same file loads the same way.
    Kivctl({"mw", "on"});
    ClearLog();
    r = Korvex({"config", "-f", first});
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(Count(Log(), "\"data\":\"ea"), 0u) << Log();
    Kivctl({"mw", "off"});

    // A cap whose percentage is rounded (400 W of 200 to 500 shows 67 %, and
    // 67 % is 401 W) loads back unchanged.
    Kivctl({"power", "cap", "cap=400", "max=500", "min=200"});
    r = Korvex({"getconfig", "-f", first});
    ASSERT_EQ(r.status, 0) << r.err;
    saved = testsupport::ReadFile(first);
    EXPECT_TRUE(Has(saved, "cfgServerPowerCapPercent=67")) << saved;
    r = Korvex({"config", "-f", first});
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(Value(Get("cfgServerPowerCapWatts")), "400 AC W");
    r = Korvex({"getconfig", "-f", second});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testsupport::ReadFile(second), saved);
}

}  // namespace
