#pragma once

#include "kestova/learning/NelkaGraduation.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kestova {

// One line of the field-graduation list: a section title or a field.
struct GraduationRow {
    bool section = false;
    QString key;   // the field key; the section title for a section
    QString title; // upper-cased for a section
    bool graduated = false;
    double progress = 0; // 0…1
    QStringList stats;
};

// The rows of the field-graduation list for the painting delegate.
class GraduationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { SectionRole = Qt::UserRole + 1, KeyRole, GraduatedRole, ProgressRole, StatsRole };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<GraduationRow> rows);
    const QList<GraduationRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<GraduationRow> m_rows;
};

// The field-graduation screen without its widgets: the reports of the
// graduation store, the summary line, the rows by section, and Refresh and
// Reset. It reads and writes the graduation store directly.
class NelkaGraduationModel : public QObject {
    Q_OBJECT
public:
    using Report = NelkaGraduation::Report;

    static inline const QString title = QStringLiteral("Field Graduation");
    static inline const QString resetFailedText = QStringLiteral("Couldn't reset field graduation");

    // The graduation store; tests replace one member.
    struct Checks {
        std::function<QList<Report>()> reports;
        // False when the emptied store could not be written.
        std::function<bool()> reset;
        Checks();
    };

    explicit NelkaGraduationModel(Checks checks = {}, QObject *parent = nullptr);

    const QList<Report> &reports() const { return m_reports; }
    // "3 of 19 fields graduated · FM is the floor".
    QString summary() const;
    // Why the last Reset did nothing; none after a Refresh or a Reset that worked.
    const std::optional<QString> &error() const { return m_error; }
    GraduationListModel &rows() { return m_rows; }

    // ---- intents ----
    // Reads the store again (also when the screen appears).
    void refresh();
    // Empties the store, at once, then reads it again.
    void reset();

    // ---- rules, public for the tests ----
    // 0.634 → "63%"; halves away from zero.
    static QString percentText(double fraction);
    // The statistics line's texts of one field.
    static QStringList statsTexts(const Report &report);
    // Section titles first, then their fields; empty sections left out.
    static QList<GraduationRow> rowsOf(const QList<Report> &reports);

signals:
    void changed();

private:
    void load();

    Checks m_checks;
    QList<Report> m_reports;
    std::optional<QString> m_error;
    GraduationListModel m_rows;
};

} // namespace kestova
