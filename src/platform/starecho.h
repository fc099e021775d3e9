#pragma once

class QLineEdit;

// Password field that shows "*" for each character, as the old program did.
void UseStarEcho(QLineEdit* edit);
