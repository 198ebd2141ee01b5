// The probe for the set files beside the library, loading and unloading
// sets, and what each leaves behind.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "qorl_copy.h"
#include "win/gdi.h"
#include "wintest/counts.h"
#include "win/user.h"

namespace {

int16_t FilledSlots(const QorlCopy& q) {
    int16_t n = 0;
    for (int16_t k = 0; k < 37; ++k) n += q.FaceSlot(k) != 0;
    return n;
}

struct ProbeCase {
    const char* name;
    std::vector<SetFile> files;
    int16_t jianTi, fanTi;
    int16_t jianTiFaces;  // what loading id 1 gives
    uint16_t jianTiRowSkip;
};

class Probe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(Probe, AvailabilityAndTheSetThatLoads) {
    const ProbeCase& c = GetParam();
    QorlCopy q;
    q.MakeAndLoad(c.files);
    if (HasFatalFailure()) return;
    EXPECT_EQ(q.Available(1), c.jianTi);
    EXPECT_EQ(q.Available(2), c.fanTi);
    for (int16_t bad : {0, 3, -1}) EXPECT_EQ(q.Available(bad), 0) << bad;

    const TEXTMETRIC* metrics = nullptr;
    EXPECT_EQ(q.Init(1, &metrics), c.jianTiFaces);
    EXPECT_EQ(FilledSlots(q), c.jianTiFaces);
    if (c.jianTiFaces) {
        EXPECT_EQ(q.RowSkip(), c.jianTiRowSkip);
        ASSERT_NE(metrics, nullptr);
        EXPECT_EQ(metrics->tmHeight, 16);
        EXPECT_EQ(metrics->tmAveCharWidth, 16);
        EXPECT_EQ(metrics->tmCharSet, GB2312_CHARSET);
        EXPECT_EQ(q.Clear(1), 1);
        EXPECT_EQ(FilledSlots(q), 0);
    } else {
        EXPECT_EQ(metrics, nullptr);
        EXPECT_EQ(q.Clear(1), 0);
    }
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Font), 0);
}

INSTANTIATE_TEST_SUITE_P(FontFiles, Probe,
                         ::testing::Values(
                             // CH16.FON is not even looked at when GBJ16.FON is there.
                             ProbeCase{"BothJianTiFiles", {kGbj16, kCh16}, 1, 0, 35, 470},
                             ProbeCase{"OnlyCh16AndGbf16", {kCh16, kGbf16}, 1, 1, 37, 0},
                             ProbeCase{"NoFile", {}, 0, 0, 0, 0}, ProbeCase{"OnlyFanTi", {kGbf16}, 0, 1, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Sets, SwapFromThirtySevenFacesToThirtyFiveEmptiesTheLastSlots) {
    QorlCopy q;
    q.MakeAndLoad({kCh16, kGbf16});
    if (HasFatalFailure()) return;
    const TEXTMETRIC* metrics = nullptr;
    ASSERT_EQ(q.Init(1, &metrics), 37);
    EXPECT_NE(q.FaceSlot(35), 0);
    EXPECT_NE(q.FaceSlot(36), 0);
    EXPECT_EQ(q.Clear(1), 1);
    ASSERT_EQ(q.Init(2, &metrics), 35);
    EXPECT_EQ(q.RowSkip(), 470);
    for (int16_t k = 0; k < 35; ++k) EXPECT_NE(q.FaceSlot(k), 0) << k;
    EXPECT_EQ(q.FaceSlot(35), 0);
    EXPECT_EQ(q.FaceSlot(36), 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Font), 35);
    EXPECT_EQ(q.Clear(2), 1);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Font), 0);
}

TEST(Sets, RefusedIdsTouchNothing) {
    QorlCopy q;
    q.MakeAndLoad({kGbj16});
    if (HasFatalFailure()) return;
    const TEXTMETRIC sentinel{};
    const TEXTMETRIC* metrics = &sentinel;
    for (int16_t id : {3, 0, 2}) {  // 2: the FanTi file is not there
        EXPECT_EQ(q.Init(id, &metrics), 0) << id;
        EXPECT_EQ(metrics, &sentinel);
        EXPECT_EQ(q.Clear(id), 0) << id;
    }
    EXPECT_EQ(q.RowSkip(), 0);
    EXPECT_EQ(FilledSlots(q), 0);
}

TEST(Sets, ASetWithFewerFacesLoadsWhatItHas) {
    QorlCopy q;
    q.MakeAndLoad({{"GBJ16.FON", "GBJ16_", "10"}});
    if (HasFatalFailure()) return;
    const TEXTMETRIC* metrics = nullptr;
    EXPECT_EQ(q.Init(1, &metrics), 10);
    EXPECT_NE(q.FaceSlot(9), 0);
    EXPECT_EQ(q.FaceSlot(10), 0);
    EXPECT_EQ(q.Clear(1), 1);
}

// Without face 01 the load still succeeds and hands out the metrics record,
// which keeps what it held: zeros, as no set was loaded before.
TEST(Sets, WithoutFaceOneTheMetricsStayAsTheyWere) {
    QorlCopy q;
    q.MakeAndLoad({{"GBJ16.FON", "GBJ16_", "2-35"}});
    if (HasFatalFailure()) return;
    const TEXTMETRIC* metrics = nullptr;
    EXPECT_EQ(q.Init(1, &metrics), 34);
    ASSERT_NE(metrics, nullptr);
    const TEXTMETRIC zero{};
    EXPECT_EQ(std::memcmp(metrics, &zero, sizeof zero), 0);
    EXPECT_EQ(q.FaceSlot(0), 0);
    EXPECT_EQ(q.Clear(1), 1);
}

// The unregistering of a file that is not registered fails; the fonts are
// gone all the same and the result is still 1.
TEST(Sets, ClearReportsDoneWhenTheFileCannotBeUnregistered) {
    QorlCopy q;
    q.MakeAndLoad({kGbj16});
    if (HasFatalFailure()) return;
    EXPECT_EQ(q.Clear(1), 1);  // never loaded
    const TEXTMETRIC* metrics = nullptr;
    ASSERT_EQ(q.Init(1, &metrics), 35);
    EXPECT_EQ(q.Clear(1), 1);
    EXPECT_EQ(q.Clear(1), 1);  // already unregistered
    EXPECT_EQ(FilledSlots(q), 0);
    EXPECT_FALSE(RemoveFontResource((q.Dir() + "/GBJ16.FON").c_str()));
}

int FontChanges = 0;
LRESULT CountFontChanges(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_FONTCHANGE) ++FontChanges;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Top-level windows hear of a change of the registry, and of nothing else.
TEST(Sets, FontChangeIsBroadcastOnlyWhenTheRegistryChanged) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    WNDCLASS wc{};
    wc.lpfnWndProc = CountFontChanges;
    wc.lpszClassName = "QorlFontChangeListener";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND listener = CreateWindow(wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 50, 50, 0, 0, 0, nullptr);
    ASSERT_NE(listener, 0);
    QorlCopy q;
    q.MakeAndLoad({kGbj16});
    if (!HasFatalFailure()) {
        FontChanges = 0;
        EXPECT_EQ(q.Clear(1), 1);
        EXPECT_EQ(FontChanges, 0);
        const TEXTMETRIC* metrics = nullptr;
        ASSERT_EQ(q.Init(1, &metrics), 35);
        EXPECT_EQ(FontChanges, 1);
        EXPECT_EQ(q.Clear(1), 1);
        EXPECT_EQ(FontChanges, 2);
        EXPECT_EQ(q.Clear(1), 1);
        EXPECT_EQ(FontChanges, 2);
    }
    DestroyWindow(listener);
    UnregisterClass(wc.lpszClassName, 0);
}

// A file that is there but cannot be registered: the load fails, and only
// the row skip of the refused set has changed.
TEST(Sets, AFileThatCannotBeRegisteredFailsTheLoad) {
    QorlCopy q;
    q.Make({kCh16});
    if (HasFatalFailure()) return;
    q.Tmp().Write("a-folder-deeper-than-eighty-bytes-as-installs-often-are/and/deeper/still/GBF16.FON",
                  "not a font file");
    q.Load();
    if (HasFatalFailure()) return;
    const TEXTMETRIC* metrics = nullptr;
    ASSERT_EQ(q.Init(1, &metrics), 37);
    HFONT last = q.FaceSlot(36);
    EXPECT_EQ(q.Available(2), 1);
    EXPECT_EQ(q.Init(2, &metrics), 0);
    EXPECT_EQ(q.RowSkip(), 470);
    EXPECT_EQ(q.FaceSlot(36), last);
    EXPECT_EQ(q.Clear(1), 1);
}

// A registered file whose faces bear other names gives no font: the load
// fails and leaves no registration behind.
TEST(Sets, AFileWithoutTheFacesIsNotLeftRegistered) {
    QorlCopy q;
    q.MakeAndLoad({{"GBJ16.FON", "OTHER_", "35"}});
    if (HasFatalFailure()) return;
    const TEXTMETRIC* metrics = nullptr;
    EXPECT_EQ(q.Init(1, &metrics), 0);
    EXPECT_FALSE(RemoveFontResource((q.Dir() + "/GBJ16.FON").c_str()));
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Font), 0);
}

// Loading again without unloading replaces the fonts instead of losing them.
TEST(Sets, LoadingTwiceKeepsOneFontPerFace) {
    QorlCopy q;
    q.MakeAndLoad({kGbj16});
    if (HasFatalFailure()) return;
    const TEXTMETRIC* metrics = nullptr;
    ASSERT_EQ(q.Init(1, &metrics), 35);
    ASSERT_EQ(q.Init(1, &metrics), 35);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Font), 35);
    EXPECT_EQ(q.Clear(1), 1);
    EXPECT_EQ(q.Clear(1), 1);  // the second registration
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Font), 0);
    EXPECT_EQ(q.Wep(0), 1);
}

// The callback takes its slot from the two digits ending the face name; a
// font whose name names no face of the set gets no slot and is not kept.
TEST(Sets, EnumerationCallbackCountsOnlyFacesOfTheSet) {
    QorlCopy q;
    q.MakeAndLoad({{"GBJ16.FON", "GBJ16_", "36"}});  // one face more than the set has
    if (HasFatalFailure()) return;
    const TEXTMETRIC* metrics = nullptr;
    ASSERT_EQ(q.Init(1, &metrics), 35);
    const int32_t fonts = PlatformLiveCount(ObjectKind::Font);
    int16_t counter = 0;
    LPARAM token = PlatformPointerToLParam(&counter);
    for (const char* name : {"GBJ16_36", "System", ""}) {
        LOGFONT lf{};
        lf.lfHeight = 16;
        std::strncpy(lf.lfFaceName, name, LF_FACESIZE - 1);
        EXPECT_EQ(q.EnumProc(&lf, nullptr, RASTER_FONTTYPE, token), 0) << name;
    }
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(PlatformLiveCount(ObjectKind::Font), fonts);
    PlatformReleaseLParam(token);
    EXPECT_EQ(q.Clear(1), 1);
}

}  // namespace
