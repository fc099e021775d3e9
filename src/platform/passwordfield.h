#pragma once

class QLineEdit;

// A single-line password field that echoes "*" for every character and lets
// no line break in: a password is one paragraph of the protected payload.
void MakePasswordField(QLineEdit* edit);
