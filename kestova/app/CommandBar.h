#pragma once

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace kestova {

class AccountMenu;
class AvatarView;
class BarBadge;
class DataStore;
class SearchField;

// The band across the top of the shell: the workspace brand (its own logo
// and name, or the Nelka wordmark) on the leading side; the Receipts and
// Duplicates badges, the search field and the avatar on the trailing side.
// The avatar opens the account menu over `overlayHost` (the shell).
class CommandBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 66;
    static constexpr int sideInset = 78;
    static constexpr int columnWidth = 1180;

    CommandBar(DataStore &store, int avatarSize, QWidget *overlayHost, QWidget *parent = nullptr);
    ~CommandBar() override;

    BarBadge *receiptsBadge() const { return m_receipts; }
    BarBadge *duplicatesBadge() const { return m_duplicates; }
    SearchField *searchField() const { return m_search; }
    AvatarView *avatarButton() const { return m_avatar; }
    QWidget *brandSlot() const { return m_brand; }
    // Present only while the workspace logo can be decoded.
    QWidget *logoBlock() const { return m_logoBlock; }

    bool accountMenuShown() const { return m_menu != nullptr; }
    void setAccountMenuShown(bool shown);
    AccountMenu *accountMenu() const { return m_menu; }

    // Where dropped receipt files go: the store's import unless replaced.
    using FileImporter = std::function<void(const QList<QUrl> &)>;
    void setFileImporter(FileImporter importer) { m_importer = std::move(importer); }

    // Leading inset of the logo block in a bar `width` wide.
    static int logoInset(int width);

public slots:
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildBrand();

    DataStore &m_store;
    QWidget *m_overlayHost;
    int m_avatarSize;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_brandHolder = nullptr;
    QWidget *m_brand = nullptr;
    QWidget *m_logoBlock = nullptr;
    BarBadge *m_receipts = nullptr;
    BarBadge *m_duplicates = nullptr;
    SearchField *m_search = nullptr;
    AvatarView *m_avatar = nullptr;
    QPointer<AccountMenu> m_menu;
    QPointer<QWidget> m_focusBeforeMenu;
    FileImporter m_importer;
    // What the brand was last built from.
    QStringList m_brandKey;
    QByteArray m_logoData;
};

} // namespace kestova
