// The working records of lightcurve analysis results: what Clear leaves,
// when there is something worth keeping, and which typed values are
// accepted (with the number texts tidied in place).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data/analysis_records.h"

namespace vxl {
namespace {

// A record that was just made is already in its cleared state. The unset marks differ by pole:
// both longitudes hold "-1.0", but only the first latitude holds "-99.9", while the second is an
// empty text. Code that tests for an unset pole must know both forms.
TEST(TempSpinAxis, ClearedPolesAndHasData) {
    TTempSpinAxis s;
    EXPECT_EQ(s.L1, "-1.0");
    EXPECT_EQ(s.L4, "-1.0");
    EXPECT_EQ(s.B1, "-99.9");
    EXPECT_EQ(s.B2, "");
    EXPECT_FALSE(s.ShapeMod);
    EXPECT_FALSE(s.HasData());

    // A code alone is enough for HasData, and the blank before it does not matter. The pole is
    // still unset here, so the result rests on Q only.
    s.Q = " R";
    EXPECT_TRUE(s.HasData());
    s.Q = "r";  // as typed: the lower-case letter is no code
    EXPECT_FALSE(s.HasData());

    // With the code emptied, only the first pole can make HasData true, so the next two checks
    // isolate it.
    s.Q.clear();
    s.L1 = "120.5";
    s.B1 = "45";
    EXPECT_TRUE(s.HasData());
    // A latitude beyond 90 makes the whole pole count as no data, although the longitude 120.5 is
    // still good.
    s.B1 = "91";
    EXPECT_FALSE(s.HasData());
}

// With no first pole a code is required, and with a full first pole none is. Many refused rows
// therefore set a valid code or a valid pole as well, so that the value named in the row is the
// only reason left to refuse.
TEST(TempSpinAxis, ValidateData) {
    struct Case {
        const char* what;
        std::function<void(TTempSpinAxis&)> set;
        bool ok;
    };
    // Worked values: "-1.004" read to 0.01 is -1.00, the unset mark, so the code R carries the
    // record; "-0.99" stays distinct from it and is refused. A period of "-0.0000004" is zero when
    // its sign is judged at 0.000001 and passes even without an uncertainty, which 5.27 may not
    // do.
    const Case cases[] = {
        {"no first pole, code R", [](TTempSpinAxis& s) { s.Q = "R"; }, true},
        {"no first pole, code after a blank", [](TTempSpinAxis& s) { s.Q = " U2"; }, true},
        {"lower-case code", [](TTempSpinAxis& s) { s.Q = "u"; }, false},
        {"no first pole, no code", [](TTempSpinAxis&) {}, false},
        {"code with a foreign character", [](TTempSpinAxis& s) { s.Q = "2a"; }, false},
        {"code starting with a digit", [](TTempSpinAxis& s) { s.Q = "2R"; }, false},
        {"L1 empty", [](TTempSpinAxis& s) { s.L1 = ""; s.Q = "R"; }, false},
        {"L1 not a number", [](TTempSpinAxis& s) { s.L1 = "12x"; s.Q = "R"; }, false},
        {"first pole set", [](TTempSpinAxis& s) { s.L1 = "120"; s.B1 = "-45"; }, true},
        {"first pole latitude beyond 90", [](TTempSpinAxis& s) { s.L1 = "120"; s.B1 = "-90.01"; }, false},
        {"negative longitude", [](TTempSpinAxis& s) { s.L1 = "-5"; s.B1 = "10"; }, false},
        {"negative uncertainty", [](TTempSpinAxis& s) { s.L1 = "120"; s.B1 = "10"; s.B1Err = "-1"; }, false},
        {"second pole without latitude", [](TTempSpinAxis& s) { s.L1 = "120"; s.B1 = "10"; s.L2 = "300"; }, false},
        {"second pole set", [](TTempSpinAxis& s) { s.L1 = "120"; s.B1 = "10"; s.L2 = "300"; s.B2 = "-10"; }, true},
        {"period without uncertainty", [](TTempSpinAxis& s) { s.Q = "P"; s.SidPer = "5.27"; }, false},
        {"uncertainty without period", [](TTempSpinAxis& s) { s.Q = "P"; s.SidPerErr = "0.001"; }, false},
        {"period with uncertainty", [](TTempSpinAxis& s) { s.Q = "P"; s.SidPer = "5.27"; s.SidPerErr = "0.001"; }, true},
        // Signs are judged at 0.000001, pairs at 0.00000001.
        {"period negative below a millionth", [](TTempSpinAxis& s) { s.Q = "P"; s.SidPer = "-0.0000004"; }, true},
        {"period a millionth negative", [](TTempSpinAxis& s) { s.Q = "P"; s.SidPer = "-0.000001"; }, false},
        // Poles are read to 0.01, so only what rounds to the unset values is unset.
        {"longitude rounding to unset", [](TTempSpinAxis& s) { s.L1 = "-1.004"; s.Q = "R"; }, true},
        {"longitude a hundredth above unset", [](TTempSpinAxis& s) { s.L1 = "-0.99"; s.Q = "R"; }, false},
        {"latitude a hundredth above unset", [](TTempSpinAxis& s) { s.B1 = "-99.89"; s.Q = "R"; }, false},
        {"second longitude a hundredth below unset",
         [](TTempSpinAxis& s) { s.Q = "R"; s.L2 = "-1.01"; s.B2 = "10"; }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new record for each row, because ValidateData rewrites the texts it reads and a row
        // must start from the unset marks.
        TTempSpinAxis s;
        k.set(s);
        EXPECT_EQ(s.ValidateData(), k.ok);
    }
}

// A second longitude of "-1" equals the unset mark as a number, so the second pole counts as unset
// and its other three texts are emptied, even the plausible latitude 40. The record is still
// accepted, so the caller sees the loss only in the fields.
TEST(TempSpinAxis, ValidateDataResetsUnsetPolesAndTidiesNumbers) {
    TTempSpinAxis s;
    s.Q = "R";
    s.L2 = "-1";
    s.L2Err = "3";
    s.B2 = "40";
    s.B2Err = "2";
    s.SidPer = ".5";
    s.SidPerErr = "5.";
    EXPECT_TRUE(s.ValidateData());
    EXPECT_EQ(s.L2, "-1.0");
    EXPECT_EQ(s.L2Err, "");
    EXPECT_EQ(s.B2, "");
    EXPECT_EQ(s.B2Err, "");
    EXPECT_EQ(s.SidPer, "0.5");
    EXPECT_EQ(s.SidPerErr, "5.0");

    // The uncertainty still holds "5.0" from the first call, so the malformed period is what
    // fails.
    s.SidPer = "1.2.3";
    EXPECT_FALSE(s.ValidateData());
}

TEST(TempAmbiguous, PeriodsNeedTheirAmplitudes) {
    struct Case {
        const char* period3;
        const char* amp3;
        bool ok;
    };
    // The last two rows have both halves of the pair, so they fail on the sign and on the text,
    // not on a missing partner.
    const Case cases[] = {{"5.1", "", false}, {"", "", true}, {"5.1", "0.12", true},
                          {"", "0.12", false}, {"-5", "0.1", false}, {"5x", "0.1", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.period3) + "/" + k.amp3);
        TTempAmbiguous a;
        a.Period3 = k.period3;
        a.Amp3 = k.amp3;
        EXPECT_EQ(a.ValidateData(), k.ok);
    }
    TTempAmbiguous a;
    EXPECT_FALSE(a.HasData());
    a.Period2 = "3.5";
    // The period 3.5 does not count by itself: its amplitude must also be above zero once rounded.
    a.Amp2 = "0.0004";  // zero at 0.001
    EXPECT_FALSE(a.HasData());
    a.Amp2 = "0.2";
    EXPECT_TRUE(a.HasData());
}

TEST(TempColorIndex, IndicesAndUncertaintiesComeInPairs) {
    struct Case {
        const char* bv;
        const char* bvErr;
        bool ok;
    };
    // An index may be negative, as -0.1 is, but its uncertainty may not.
    const Case cases[] = {{"0.75", "", false}, {"-0.1", "0.02", true}, {"", "", true},
                          {"", "0.02", false}, {"0.7", "-0.02", false}, {"0.7", ".02", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.bv) + "/" + k.bvErr);
        TTempColorIndex c;
        c.BV = k.bv;
        c.BVErr = k.bvErr;
        EXPECT_EQ(c.ValidateData(), k.ok);
    }

    TTempColorIndex c;
    // This flag is on in a cleared record, so HasData must not take it for typed data.
    EXPECT_TRUE(c.PanSTARRS);
    EXPECT_FALSE(c.HasData());
    c.SIZ = "95";
    EXPECT_FALSE(c.HasData());
    c.ATLco = "0.4";
    EXPECT_TRUE(c.HasData());
    // Turned off first, so that the check after Clear shows the flag being set again and not
    // merely left alone.
    c.PanSTARRS = false;
    c.Clear();
    EXPECT_TRUE(c.PanSTARRS);
    EXPECT_EQ(c.ATLco, "");
}

TEST(TempNPAR, ValidateAndHasData) {
    struct Case {
        const char* par;
        const char* period2;
        const char* amp2;
        bool valid;
        bool hasData;
    };
    // The two answers are independent: a PAR of "5" is data but is refused, while an empty record
    // is accepted without being data.
    const Case cases[] = {
        {"5", "", "", false, true},      {"-3", "", "", true, true},       {"", "", "", true, false},
        {"-3", "12.5", "", false, false}, {"-3", "12.5", "0.3", true, true}, {"+2", "", "0.3", false, false},
        {"1", "12.5", "0.001", false, true},  // amplitude zero at 0.01, positive at 0.001
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.par) + "/" + k.period2 + "/" + k.amp2);
        TTempNPAR n;
        n.PAR = k.par;
        n.Period2 = k.period2;
        n.Amp2 = k.amp2;
        // HasData is asked first, on the texts as typed, since validating a record may change
        // them.
        EXPECT_EQ(n.HasData(), k.hasData);
        EXPECT_EQ(n.ValidateData(), k.valid);
    }
}

TEST(TempBinary, ValidateAndHasData) {
    struct Case {
        const char* what;
        std::function<void(TTempBinary&)> set;
        bool valid;
        bool hasData;
    };
    // A type alone counts as data, yet a period lacking its uncertainty turns HasData false even
    // with the type set. A flag lacking its depth only fails validation. The tiny amplitude row
    // has no type, so nothing else can make it data.
    const Case cases[] = {
        {"empty", [](TTempBinary&) {}, true, false},
        {"type only", [](TTempBinary& b) { b.BType = "B"; }, true, true},
        {"primary period without uncertainty", [](TTempBinary& b) { b.BType = "B"; b.Period1 = "2.5"; }, false, false},
        {"primary period with uncertainty",
         [](TTempBinary& b) { b.BType = "B"; b.Period1 = "2.5"; b.Period1Err = "0.001"; }, true, true},
        {"orbit without uncertainty", [](TTempBinary& b) { b.BType = "B"; b.POrb = "14.2"; }, false, false},
        {"flag without depth", [](TTempBinary& b) { b.BType = "B"; b.DsDpFlag = "S"; }, false, true},
        {"depth with uncertainty, no flag", [](TTempBinary& b) { b.BType = "B"; b.DsDp = "0.05"; b.DsDpErr = "0.01"; },
         true, true},
        {"depth with flag and uncertainty",
         [](TTempBinary& b) { b.BType = "B"; b.DsDpFlag = "S"; b.DsDp = "0.05"; b.DsDpErr = "0.01"; }, true, true},
        {"tiny amplitude with uncertainty", [](TTempBinary& b) { b.Amp2 = "0.0004"; b.Amp2Err = "0.01"; }, true, false},
        {"negative event", [](TTempBinary& b) { b.EventMin = "-2"; }, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TTempBinary b;
        k.set(b);
        EXPECT_EQ(b.HasData(), k.hasData);
        EXPECT_EQ(b.ValidateData(), k.valid);
    }
}

TEST(AnalysisRecords, OneObjectOfEachForTheProgram) {
    // Asserted, not expected, because the next lines dereference two of these pointers.
    ASSERT_TRUE(TempAmbiguous && TempBinary && TempColorIndex && TempNPAR && TempSpinAxis);
    EXPECT_EQ(TempSpinAxis->L1, "-1.0");
    EXPECT_TRUE(TempColorIndex->PanSTARRS);
}

}  // namespace
}  // namespace vxl
