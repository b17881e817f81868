#pragma once
// A stand-in for the shell that remembers the message boxes asked (their texts in the language
// library's words, and their flags) and answers OK.

#include "ResourceAccess.h"
#include "ShellServices.h"

#include <string>
#include <vector>

namespace kfm::test {

class MessageShell : public ShellServices {
public:
    std::string loadString(UINT id) override { return kfm::ui::ResourceText(id); }
    int messageBox(const std::string& text, UINT flags) override {
        texts.push_back(text);
        this->flags.push_back(flags);
        return IDOK;
    }
    bool hasMainWindow() override { return false; }
    LRESULT sendToMainWindow(UINT, WPARAM, LPARAM) override { return 0; }
    bool escapePressed() override { return false; }
    void setWaitCursor(bool) override {}
    bool hasActiveDocument() override { return false; }
    void setDocumentModified(bool) override {}
    void refreshStripView() override {}
    void redrawViews(int, int) override {}
    void updateAnimationPage() override {}
    void updateOptimizeState() override {}

    std::vector<std::string> texts;
    std::vector<UINT> flags;
};

} // namespace kfm::test
