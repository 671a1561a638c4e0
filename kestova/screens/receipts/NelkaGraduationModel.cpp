/*
 * Turns the graduation store's reports into the summary text and the sectioned rows of a list
 * model for the field-graduation screen. The store is reached only through the Checks callbacks,
 * which by default call NelkaGraduation's static functions. Both refresh and reset end in load.
 * load reads the reports, rebuilds every row with a full model reset and emits changed so the view
 * updates its labels. reset also records an error text when the store says the write failed.
 */
#include "kestova/screens/receipts/NelkaGraduationModel.h"

#include <algorithm>
#include <cmath>

namespace kestova {

using nelka::NelkaGradState;

// Every update replaces all rows through a model reset; no per-row signals are sent.
void GraduationListModel::setRows(QList<GraduationRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int GraduationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant GraduationListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const GraduationRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.title;
    case SectionRole:
        return row.section;
    case KeyRole:
        return row.key;
    case GraduatedRole:
        return row.graduated;
    case ProgressRole:
        return row.progress;
    case StatsRole:
        return row.stats;
    case Qt::AccessibleDescriptionRole:
        // Section titles get no description; a field reads as its state followed by all its
        // statistics texts joined by commas.
        return row.section ? QString()
                           : (row.graduated ? QStringLiteral("Graduated") : QStringLiteral("Learning")) +
                                 QStringLiteral(", ") + row.stats.join(QStringLiteral(", "));
    default:
        return {};
    }
}

NelkaGraduationModel::Checks::Checks()
    : reports([] { return NelkaGraduation::reports(); }), reset([] { return NelkaGraduation::reset(); })
{
}

NelkaGraduationModel::NelkaGraduationModel(Checks checks, QObject *parent)
    : QObject(parent), m_checks(std::move(checks))
{
}

QString NelkaGraduationModel::summary() const
{
    qsizetype graduated = 0;
    for (const Report &r : m_reports)
        graduated += r.state == NelkaGradState::graduated ? 1 : 0;
    // Counts graduated reports among all reports; 3 graduated out of 19 gives "3 of 19 fields
    // graduated · FM is the floor".
    return QStringLiteral("%1 of %2 fields graduated \u00b7 FM is the floor")
        .arg(graduated)
        .arg(m_reports.size());
}

void NelkaGraduationModel::refresh()
{
    // Clearing the error first means a Refresh hides the message left by an earlier failed Reset.
    m_error.reset();
    load();
}

void NelkaGraduationModel::reset()
{
    // A failed write leaves the old file; the reload then shows the old
    // records, so the user must be told the reset did not happen.
    if (m_checks.reset())
        m_error.reset();
    else
        m_error = resetFailedText;
    load();
}

void NelkaGraduationModel::load()
{
    m_reports = m_checks.reports();
    m_rows.setRows(rowsOf(m_reports));
    emit changed();
}

QString NelkaGraduationModel::percentText(double fraction)
{
    // 0.634 gives 63.4 and rounds to 63; 0.005 gives 0.5 and rounds to 1.
    const double percent = std::round(fraction * 100); // std::round: halves away from zero
    return QString::number(qint64(percent)) + QLatin1Char('%');
}

QStringList NelkaGraduationModel::statsTexts(const Report &report)
{
    QStringList texts;
    if (report.state == NelkaGradState::graduated)
        texts << QStringLiteral("owns this field \u00b7 FM monitoring");
    else
        texts << percentText(report.promotion) + QStringLiteral(" to graduate \u00b7 run ") +
                     QString::number(report.streak);
    texts << QStringLiteral("agree ") + percentText(report.agreement) + QStringLiteral(" \u00b7 ") +
                 QString::number(report.applicable) + QStringLiteral(" seen");
    if (report.demotions >= 1)
        texts << QStringLiteral("demoted \u00d7") + QString::number(report.demotions);
    if (report.userCorrections >= 1)
        texts << QStringLiteral("you fixed \u00d7") + QString::number(report.userCorrections);
    return texts;
}

QList<GraduationRow> NelkaGraduationModel::rowsOf(const QList<Report> &reports)
{
    QList<GraduationRow> rows;
    // Each pass walks all reports and adds the title only before the first match, so a scope with
    // no reports gets no title; the reports keep their own order inside a section.
    const auto section = [&](NelkaGraduation::Scope scope, const QString &title) {
        bool titled = false;
        for (const Report &r : reports) {
            if (r.descriptor.scope != scope)
                continue;
            if (!titled) {
                rows.append({true, title, title.toUpper(), false, 0, {}});
                titled = true;
            }
            const bool graduated = r.state == NelkaGradState::graduated;
            rows.append({false, r.descriptor.key, r.descriptor.label, graduated,
                         graduated ? 1.0 : std::clamp(r.promotion, 0.0, 1.0), statsTexts(r)});
        }
    };
    // Receipt fields always come before vendor fields, whatever order the reports arrive in.
    section(NelkaGraduation::Scope::receipt, QStringLiteral("Receipt fields"));
    section(NelkaGraduation::Scope::vendor, QStringLiteral("Vendor fields"));
    return rows;
}

} // namespace kestova
