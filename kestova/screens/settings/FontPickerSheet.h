#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <QSortFilterProxyModel>
#include <QStringList>

class QLineEdit;
class QListView;

namespace kestova {

// The font families a brand name can use: "System" first, then every
// family installed, in the font database's order.
class FontFamilyModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SampleRole = Qt::UserRole + 1, SelectedRole };

    FontFamilyModel(QStringList families, QString selected, QString sample, QObject *parent = nullptr);

    static QStringList installedFamilies();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QStringList m_families;
    QString m_selected;
    QString m_sample;
};

// Keeps the families whose name holds the search text, in any case.
class FontFamilyFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setSearch(const QString &search);
    const QString &search() const { return m_search; }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;

private:
    QString m_search;
};

// "Choose font": a search field over the families, each row a sample of the
// brand name set in that family. A click chooses and closes; the close
// button closes without choosing.
class FontPickerSheet : public QDialog {
    Q_OBJECT
public:
    FontPickerSheet(const QString &selectedFont, const QString &previewText, QWidget *parent = nullptr,
                    QStringList families = FontFamilyModel::installedFamilies());

    // The first 20 characters of the brand name, or "Aa" without one.
    static QString sampleText(const QString &previewText);
    // A row's measures: inset on each side, the gap before the family's name,
    // the least room the name keeps and the room of the mark at the end.
    static constexpr int rowInset = 16;
    static constexpr int nameGap = 14;
    static constexpr int minNameRoom = 60;
    static constexpr int markRoom = 24;
    // The width a row `rowWidth` wide gives the sample set in `family`.
    static int sampleRoom(const QString &family, const QString &sample, int rowWidth);

    QLineEdit *searchField() const { return m_search; }
    QListView *list() const { return m_list; }
    FontFamilyFilter *filter() const { return m_filter; }
    // Chooses the row's family (as a click does).
    void choose(const QModelIndex &index);

signals:
    void fontChosen(const QString &family);

private:
    QString m_selected;
    QLineEdit *m_search = nullptr;
    QListView *m_list = nullptr;
    FontFamilyModel *m_families = nullptr;
    FontFamilyFilter *m_filter = nullptr;
};

} // namespace kestova
