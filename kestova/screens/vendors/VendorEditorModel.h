#pragma once

#include "kestova/model/Vendor.h"

#include <QObject>

#include <optional>

namespace kestova {

class DataStore;

// The contact editor without its widgets: the form's texts and type, turned
// into a contact on save (blanks trimmed, "Unknown" for an empty name), with
// the receipt reader taught when a card read from a receipt is corrected.
// Every way out clears the store's sheet slot; a save whose contact has gone
// meanwhile (merged or removed) keeps the sheet open and says so.
class VendorEditorModel : public QObject {
    Q_OBJECT
public:
    VendorEditorModel(DataStore &store, std::optional<Vendor> existing, QObject *parent = nullptr);

    DataStore &store() const { return m_store; }
    bool isNew() const { return !m_existing.has_value(); }
    const std::optional<Vendor> &existing() const { return m_existing; }

    // ---- form ----
    const QString &name() const { return m_name; }
    void setName(const QString &v) { m_name = v; }
    const QString &internalId() const { return m_internalId; }
    void setInternalId(const QString &v) { m_internalId = v; }
    Vendor::VendorType type() const { return m_type; }
    void setType(Vendor::VendorType v) { m_type = v; }
    const QString &email() const { return m_email; }
    void setEmail(const QString &v) { m_email = v; }
    const QString &phone() const { return m_phone; }
    void setPhone(const QString &v) { m_phone = v; }
    const QString &address() const { return m_address; }
    void setAddress(const QString &v) { m_address = v; }
    const QString &website() const { return m_website; }
    void setWebsite(const QString &v) { m_website = v; }
    const QString &notes() const { return m_notes; }
    void setNotes(const QString &v) { m_notes = v; }

    // ---- texts ----
    QString title() const;
    QString saveLabel() const;
    std::optional<QString> deleteLabel() const;
    static inline const QString goneMessage =
        QStringLiteral("This contact was merged or removed \u2014 changes not saved.");

    // ---- rules, public for the tests ----
    // What Save stores (a new contact gets its id on save).
    Vendor record() const;
    // Whether saving `saved` teaches the receipt reader: the card was read
    // from a receipt and a contact field now differs from what was read.
    static bool teaches(const Vendor &saved);

    // ---- intents ----
    // False when nothing was saved (the sheet stays open).
    bool save();
    void remove();
    void close();

signals:
    // The sheet is about to close.
    void closing();

private:
    bool contactExists(const QString &id) const;

    DataStore &m_store;
    std::optional<Vendor> m_existing;
    QString m_name;
    QString m_internalId;
    Vendor::VendorType m_type = Vendor::VendorType::Vendor;
    QString m_email;
    QString m_phone;
    QString m_address;
    QString m_website;
    QString m_notes;
};

} // namespace kestova
