// The filter's texts under the pseudo-translation: the title's count of
// hidden rows goes through the language pack with the window's name.
#include "tests/win/pseudo_translation.h"

#include <string>

#include "res/resource.h"

namespace {

class FilterTranslationTest : public PseudoTranslationTest {};

std::string Title(HWND window) {
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

}  // namespace

TEST_F(FilterTranslationTest, TheCountOfHiddenRowsInTheTitleIsTranslated) {
    HWND window = OpenMain();
    ASSERT_NE(window, nullptr);
    SetDlgItemTextA(window, IDC_FILTER, "s");     // only "s" and its "secret" hold it
    host::PumpPending();
    EXPECT_EQ(Title(window), "{{Korvane}} - {{4 settings hidden by the filter}}");
    SetDlgItemTextA(window, IDC_FILTER, "");
    host::PumpPending();
    EXPECT_EQ(Title(window), "{{Korvane}}");
}
