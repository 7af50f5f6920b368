#pragma once

#include <QValidator>

namespace widgets {

enum class CharCase { Normal, Upper };

// Turns whatever is typed or pasted into upper case (the edits' CharCase::Upper).
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

}  // namespace widgets
