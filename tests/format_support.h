#pragma once

// The formatting of text, in a form tests compare and print.

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>

// The bold characters of `doc`, in order.
inline QString BoldText(const QTextDocument& doc)
{
    QString bold;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().fontWeight() >= QFont::DemiBold)
                bold += it.fragment().text();
        }
    }
    return bold;
}
