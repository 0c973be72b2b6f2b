// Our host's pop-up service: at most twenty windows open, the oldest closing
// first, from the host's thread and from others; each pop-up as tall as its
// wrapped title and message need, stacked with nothing left unpainted.
#include <windows.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/app.h"
#include "host/services.h"
#include "tests/support/win_host.h"
#include "watch/popup.h"

namespace {

// Raises pop-ups through the host's service and checks the windows that result, by title for the
// limit and by screen rectangle for the layout. Titles are numbered in the order raised, so the
// list from OpenTitles shows at once which pop-ups were closed and whether the rest kept their
// order. Requests can still be waiting when the service returns, so the limit test pumps messages
// before it reads the windows.
const unsigned kWait = 5000;
const size_t kMostOpen = 20;

// lstrcpynA cuts a text that is too long for its field and still ends it with a null.
PopupRecord Record(const std::string& title, const std::string& message) {
    PopupRecord record;
    memset(&record, 0, sizeof record);
    lstrcpynA(record.title, title.c_str(), sizeof record.title);
    lstrcpynA(record.message, message.c_str(), sizeof record.message);
    record.background = 0x0000FF00;
    record.timeout = kPopupStays;
    return record;
}

// The record is a local that is gone once Raise returns, so the service must have taken what it
// needs by then.
void Raise(const std::string& title, const std::string& message = "message") {
    PopupRecord record = Record(title, message);
    host::CallService(host::kPopupService, reinterpret_cast<HostWParam>(&record), 0);
}

std::vector<std::string> OpenTitles() {
    std::vector<std::string> titles;
    for (HWND window : host::PopupWindows()) {
        host::PopupShown shown;
        if (host::ReadPopupWindow(window, &shown)) titles.push_back(shown.title);
    }
    return titles;
}

// The end is left out: Titles(10, 13) gives p10, p11 and p12.
std::vector<std::string> Titles(int from, int to) {
    std::vector<std::string> titles;
    for (int i = from; i < to; ++i) titles.push_back("p" + std::to_string(i));
    return titles;
}

RECT ScreenRect(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    return rect;
}

class HostPopupsTest : public WinHostTest {
protected:
    void SetUp() override { StartWith({}); }
};

}  // namespace

TEST_F(HostPopupsTest, TwentyOpenAtMostTheOldestClosingFirst) {
    struct Case {
        const char* label;
        bool otherThread;
    } cases[] = {{"from the host's thread", false}, {"from another thread", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both cases share one host, so the first case's windows and its record of shown pop-ups
        // are removed before the second.
        for (HWND window : host::PopupWindows()) DestroyWindow(window);
        ASSERT_TRUE(host::PopupWindows().empty());
        host::ClearPopupsShown();
        auto raiseAll = [] {
            for (int i = 0; i < 30; ++i) Raise("p" + std::to_string(i));
        };
        if (c.otherThread) {
            // join holds up the host's thread until all thirty calls have returned; a service that
            // waited for that thread to answer would hang here.
            std::thread(raiseAll).join();
        } else {
            raiseAll();
        }
        EXPECT_TRUE(host::PumpUntil([] { return host::PopupWindows().size() == kMostOpen; }, kWait));
        // The count can first reach twenty at p19 with ten requests still queued, so the rest are
        // handled before the titles are read.
        host::PumpPending();
        // Thirty raised less the ten oldest leaves p10 to p29; one more then pushes out p10.
        EXPECT_EQ(OpenTitles(), Titles(10, 30));
        EXPECT_EQ(host::PopupsShown().size(), 30u) << "every pop-up asked for is recorded";
        Raise("p30");
        host::PumpPending();
        EXPECT_EQ(OpenTitles(), Titles(11, 31));
    }
}

TEST_F(HostPopupsTest, EachPopupIsAsTallAsItsWrappedTextsAndTheStackHasNoEmptyPart) {
    const std::string longTitle = "A contact with a rather long display name (JABBER) (12 changes)";
    const std::string longMessage =
        "A long message that goes on and on over several lines, with a word "
        "Averyveryveryverylongwordthatisfarwiderthanthepopupitself and more after it.";
    // Each later pop-up has one long text, so each height comparison has a single cause.
    Raise("Short", "one line");
    Raise(longTitle, "one line");
    Raise("Short", longMessage);
    std::vector<HWND> windows = host::PopupWindows();
    ASSERT_EQ(windows.size(), 3u);
    auto height = [&](int i) {
        RECT rect = ScreenRect(windows[i]);
        return rect.bottom - rect.top;
    };
    EXPECT_GT(height(1), height(0)) << "the long title wraps onto more lines";
    EXPECT_GT(height(2), height(1)) << "the long message wraps onto more lines still";
    // Newest at the bottom, each right above the next, the stack exactly as tall as them.
    HWND stack = GetParent(windows[0]);
    RECT stackRect = ScreenRect(stack);
    EXPECT_EQ(ScreenRect(windows[2]).bottom, stackRect.bottom);
    EXPECT_EQ(ScreenRect(windows[1]).bottom, ScreenRect(windows[2]).top);
    EXPECT_EQ(ScreenRect(windows[0]).bottom, ScreenRect(windows[1]).top);
    EXPECT_EQ(ScreenRect(windows[0]).top, stackRect.top);
    for (HWND window : windows) {
        EXPECT_EQ(ScreenRect(window).left, stackRect.left);
        EXPECT_EQ(ScreenRect(window).right, stackRect.right);
    }
    // A pop-up that closes leaves no gap.
    DestroyWindow(windows[1]);
    // Both rectangles are read anew because closing the middle pop-up moves the others and shrinks
    // the stack, which makes stackRect out of date.
    EXPECT_EQ(ScreenRect(windows[0]).bottom, ScreenRect(windows[2]).top);
    EXPECT_EQ(ScreenRect(windows[0]).top, ScreenRect(stack).top);
}
