/*
 * Gives the frame two callbacks that build each dialog on its first request and hand back that
 * same object from then on.
 */
#include "shell/program.h"

#include "about/about.h"
#include "protected/sifegiris.h"

ProgramWindows::ProgramWindows()
{
    // The callbacks hold this, so they need the object to stay put.
    m_frame.SetDialogs([this]() -> TForm1& { return PasswordDialog(); },
        [this]() -> TForm2& { return AboutBox(); });
}

// The dialogs go before the frame they belong to.
ProgramWindows::~ProgramWindows() = default;

TForm1& ProgramWindows::PasswordDialog()
{
    if (!m_password)
        m_password = std::make_unique<TForm1>(&m_frame, *m_frame.RichEdit1());
    return *m_password;
}

TForm2& ProgramWindows::AboutBox()
{
    if (!m_about)
        m_about = std::make_unique<TForm2>(&m_frame);
    return *m_about;
}
