#pragma once

#include "recorder/base/audittrail.h"

#include <QAbstractTableModel>
#include <QDate>
#include <vector>

class StorageTexts;

// The audit trail as the audit window lists it: the rows of a range of days, oldest first,
// read a page at a time as the view scrolls; the action in the interface language.
class AuditTrailModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Time,
        User,
        Action,
        Object,
        ColumnCount
    };
    static constexpr int kPageRows = 500;

    AuditTrailModel(const AuditTrail& trail, const StorageTexts& texts, QObject* parent = nullptr);

    // The rows of the days `from` to `to`; a null date: no bound on that side.
    void setRange(const QDate& from, const QDate& to);
    // The language changed: the column titles and the actions are shown anew.
    void textsChanged();
    // The action as the window shows it.
    static QString actionText(const QString& action, const StorageTexts& texts);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    const AuditTrail& m_trail;
    const StorageTexts& m_texts;
    QDate m_from;
    QDate m_to;
    std::vector<AuditRow> m_rows;
    bool m_atEnd = true;
};
