#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace db {

// Client-side filter text: comparisons of fields with texts and numbers ("typ1='D'",
// "lehota>=5", "znacka<>'A'"), "is null", joined by "and", "or", "not" and parentheses.
// A field without a value compares as empty text or zero.
class FilterExpression {
public:
    struct Node;
    // Resolves a field name to its index, -1 when unknown.
    using FieldResolver = std::function<int(const QString &)>;
    using ValueGetter = std::function<QVariant(int fieldIndex)>;

    FilterExpression();
    ~FilterExpression();
    FilterExpression(FilterExpression &&) noexcept;
    FilterExpression &operator=(FilterExpression &&) noexcept;

    // Raises EDatabaseError for a text it cannot read or an unknown field.
    static FilterExpression parse(const QString &text, const FieldResolver &resolve, bool caseInsensitive);
    bool isEmpty() const { return !m_root; }
    bool matches(const ValueGetter &value) const;

private:
    std::unique_ptr<Node> m_root;
    bool m_caseInsensitive = false;
};

}  // namespace db
