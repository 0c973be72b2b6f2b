// Answers the message boxes the plug-in shows, as a user would, and keeps
// their texts. Boxes of this thread are answered from inside their own modal
// loop through a CBT hook; boxes of other threads (the workers) are found and
// answered while PumpAnswering pumps.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct SeenBox {
    std::string caption;
    std::string text;
    UINT style;      // MB_ICONWARNING and the like, as far as can be told from the box
    int defaultButton = 0;   // the button that has the focus first (IDOK, IDNO, ...), 0 when none was seen
};

class ModalAnswerer {
public:
    explicit ModalAnswerer(int button = IDOK);
    ~ModalAnswerer();
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;

    void SetButton(int button) { button_ = button; }
    const std::vector<SeenBox>& boxes() const { return boxes_; }
    std::vector<std::string> texts() const;
    void Clear() { boxes_.clear(); }

    // Answers boxes of every thread of this process that are open now.
    void AnswerOpenBoxes();
    // Answers one box if the window is one; true when it was.
    bool Answer(HWND box);

private:
    static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
    void NoteFocus(HWND control);
    HHOOK hook_;
    int button_;
    std::vector<SeenBox> boxes_;
    std::vector<HWND> answered_;
    std::vector<std::pair<HWND, int>> firstFocus_;     // each box's first focused control
};

// Pumps this thread's messages and answers boxes until the condition holds.
bool PumpAnswering(ModalAnswerer& answerer, const std::function<bool()>& condition, unsigned milliseconds);
