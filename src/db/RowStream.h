#pragma once

#include "db/Connection.h"
#include "db/RowStore.h"

#include <QLatin1String>
#include <functional>
#include <utility>
#include <vector>

namespace db {

// Feeds every row of a statement to a callback, one packed row at a time, for reading a whole
// table without holding it: the callback returns false to stop the statement early, and a pulse
// (when given) is heard while the engine searches for the next row.
class RowStream final : public ResultSink {
public:
    using RowFn = std::function<bool(const PackedRow &)>;
    using PulseFn = std::function<bool()>;
    explicit RowStream(RowFn fn, PulseFn pulse = {}) : m_fn(std::move(fn)), m_pulse(std::move(pulse)) {}
    void columns(const std::vector<ColumnInfo> &cols) override
    {
        m_columns = cols;
        for (const auto &c : cols)
            m_kinds.push_back(c.kind);
    }
    RowBuilder &rowBuilder() override { return m_builder; }
    void rowDone() override
    {
        if (m_stopped)
            return;
        const std::string &bytes = m_builder.bytes();
        const PackedRow row{reinterpret_cast<const std::uint8_t *>(bytes.data()), std::uint32_t(bytes.size())};
        if (!m_fn(row))
            m_stopped = true;
    }
    // The index of a result column by its name (any case), -1 when there is none.
    int column(const char *name) const
    {
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    const std::vector<ColumnInfo> &columnInfo() const { return m_columns; }
    const std::vector<FieldKind> &kinds() const { return m_kinds; }
    bool stopped() const override { return m_stopped; }
    bool wantsPulses() const override { return bool(m_pulse); }
    bool pulse() override
    {
        if (!m_stopped && !m_pulse())
            m_stopped = true;
        return !m_stopped;
    }

private:
    RowFn m_fn;
    PulseFn m_pulse;
    std::vector<ColumnInfo> m_columns;
    std::vector<FieldKind> m_kinds;
    RowBuilder m_builder;
    bool m_stopped = false;
};

}  // namespace db
