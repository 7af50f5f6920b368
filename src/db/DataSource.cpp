/*
 * Keeps the two-way bindings between a Query, its DataSources and their DataLinks, and fans
 * dataset events out to the links. A link registers with a source through setDataSource, and a
 * source registers in the query's m_sources list through setDataSet. Each side removes itself on
 * change or destruction, so neither keeps a pointer to the other once they part. notify hands each
 * event to every link still attached. While the query has controls disabled it skips visual links
 * for non-structural events and raises no Qt signal.
 */
#include "db/DataSource.h"

#include "db/Query.h"

#include <algorithm>

namespace db {

DataLink::~DataLink()
{
    // Detaches, so the source never keeps a pointer to a destroyed link.
    setDataSource(nullptr);
}

void DataLink::setDataSource(DataSource *source)
{
    if (source == m_source)
        return;
    if (m_source)
        m_source->removeLink(this);
    m_source = source;
    if (m_source)
        m_source->addLink(this);
    // Called on every real change, including a change to no source, so the link can clear what it
    // shows.
    ActiveChanged();
}

Query *DataLink::dataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

bool DataLink::Active() const
{
    const Query *q = dataSet();
    return q && q->Active() && m_source->Enabled;
}

bool DataLink::Edit()
{
    Query *q = dataSet();
    if (!q || !q->Active() || ReadOnly)
        return false;
    if (q->IsEditing())
        return true;
    // A dataset that is already editing counts as editable even without AutoEdit; only entering
    // edit mode needs AutoEdit and an enabled source.
    if (!m_source->AutoEdit || !m_source->Enabled)
        return false;
    q->Edit();
    // The state is read back after Edit instead of assuming that it entered edit mode.
    return q->IsEditing();
}

void DataLink::DataSetScrolled(int)
{
    DataSetChanged();
}

void DataLink::RecordChanged(Field *)
{
}

DataSource::~DataSource()
{
    // Detaching from the dataset first sends ActiveChanged to the links while they are still
    // attached.
    setDataSet(nullptr);
    // Links outlive their source: detach them so they don't call back into it.
    const auto links = m_links;
    for (DataLink *link : links)
        link->setDataSource(nullptr);
}

void DataSource::setDataSet(Query *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet) {
        auto &v = m_dataSet->m_sources;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->m_sources.push_back(this);
    notify(DataEvent::ActiveChanged);
}

DatasetState DataSource::State() const
{
    return m_dataSet ? m_dataSet->State() : DatasetState::Inactive;
}

void DataSource::addLink(DataLink *link)
{
    m_links.push_back(link);
}

void DataSource::removeLink(DataLink *link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

void DataSource::notify(DataEvent event, Field *field, int first, int count)
{
    const bool disabled = m_dataSet && m_dataSet->ControlsDisabled();
    // Iterate over a copy: a link may detach itself while handling the event.
    const auto links = m_links;
    for (DataLink *link : links) {
        // A link that an earlier handler in this loop removed is skipped, since it may already be
        // destroyed.
        if (std::find(m_links.begin(), m_links.end(), link) == m_links.end())
            continue;
        // Structural events always get through; a link that missed a row insert or removal would
        // disagree with the dataset about the row count.
        const bool structural = event == DataEvent::ActiveChanged || event == DataEvent::RowsAboutToBeInserted
                                || event == DataEvent::RowsInserted || event == DataEvent::RowsAboutToBeRemoved
                                || event == DataEvent::RowsRemoved || event == DataEvent::UpdateRecord
                                || event == DataEvent::UpdatesConfirmed;
        if (disabled && link->VisualControl && !structural)
            continue;
        switch (event) {
        case DataEvent::ActiveChanged: link->ActiveChanged(); break;
        case DataEvent::DataSetChanged: link->DataSetChanged(); break;
        case DataEvent::Scrolled: link->DataSetScrolled(first); break;
        case DataEvent::RecordChanged: link->RecordChanged(field); break;
        case DataEvent::StateChanged: link->StateChanged(); break;
        case DataEvent::RowsAboutToBeInserted: link->RowsAboutToBeInserted(first, count); break;
        case DataEvent::RowsInserted: link->RowsInserted(); break;
        case DataEvent::RowsAboutToBeRemoved: link->RowsAboutToBeRemoved(first, count); break;
        case DataEvent::RowsRemoved: link->RowsRemoved(); break;
        case DataEvent::UpdateRecord: link->UpdateData(); break;
        case DataEvent::UpdatesConfirmed: link->UpdatesConfirmed(); break;
        }
    }
    // While controls are disabled no Qt signal is emitted, even for structural events.
    if (disabled)
        return;
    if (event == DataEvent::StateChanged || event == DataEvent::ActiveChanged)
        emit stateChanged();
    if (event == DataEvent::RecordChanged || event == DataEvent::DataSetChanged || event == DataEvent::Scrolled)
        emit dataChanged();
}

}  // namespace db
