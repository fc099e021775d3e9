#pragma once

#include "shell/MDIFrame.h"

#include <memory>

class TForm1;
class TForm2;

// The program's windows wired as the program runs them: the frame, and the
// password dialog and about box it shows, each made when first needed
// (building them is a good part of starting). main(), the tests, the
// screenshot tool and the benchmarks all wire it here.
class ProgramWindows {
public:
    ProgramWindows();
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    TFrameForm& Frame() { return m_frame; }
    TForm1& PasswordDialog();
    TForm2& AboutBox();

private:
    TFrameForm m_frame;
    std::unique_ptr<TForm1> m_password;
    std::unique_ptr<TForm2> m_about;
};
