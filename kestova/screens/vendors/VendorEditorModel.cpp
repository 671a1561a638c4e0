/*
 * Implements the contact editor's rules. The constructor copies an existing contact into the form
 * and gives a blank Vendor ID a generated one. save() checks that the store accepts edits and that
 * an edited card still exists. It then teaches the receipt reader when a receipt-read field
 * changed, stores the record from record(), and confirms the store holds exactly that record.
 * remove() and close() both end by emitting closing and clearing the store's sheet slot.
 */
#include "kestova/screens/vendors/VendorEditorModel.h"

#include "kestova/model/Ids.h"
#include "kestova/model/VendorNames.h"
#include "kestova/store/DataStore.h"

#include <algorithm>

namespace kestova {

VendorEditorModel::VendorEditorModel(DataStore &store, std::optional<Vendor> existing, QObject *parent)
    : QObject(parent), m_store(store), m_existing(std::move(existing))
{
    if (m_existing) {
        m_name = m_existing->name;
        m_internalId = m_existing->details->internalId;
        m_type = m_existing->type;
        m_email = m_existing->details->email;
        m_phone = m_existing->details->phone;
        m_address = m_existing->details->address;
        m_website = m_existing->details->website;
        m_notes = m_existing->details->notes;
    }
    // This runs for existing contacts too, so an edited card without an ID also gets one.
    if (m_internalId.isEmpty())
        m_internalId = Ids::vendorInternalId();
}

QString VendorEditorModel::title() const
{
    return isNew() ? QStringLiteral("New Contact") : QStringLiteral("Edit Contact");
}

QString VendorEditorModel::saveLabel() const
{
    return isNew() ? QStringLiteral("Add") : QStringLiteral("Save changes");
}

std::optional<QString> VendorEditorModel::deleteLabel() const
{
    if (isNew())
        return std::nullopt;
    return QStringLiteral("Remove");
}

Vendor VendorEditorModel::record() const
{
    Vendor v;
    // Only the id and the receipt provenance are carried over from the existing contact. Every
    // other field comes from the form, and any Vendor field not set below keeps its default.
    if (m_existing) {
        v.id = m_existing->id;
        v.details->originalParsedFields = m_existing->details->originalParsedFields;
        v.details->sourceTxId = m_existing->details->sourceTxId;
    }
    const QString name = trimVendorBlanks(m_name);
    // A name that trims to nothing is stored as "Unknown"; for example, three spaces become
    // "Unknown".
    v.name = name.isEmpty() ? QStringLiteral("Unknown") : name;
    v.details->internalId = trimVendorBlanks(m_internalId);
    v.type = m_type;
    v.details->email = trimVendorBlanks(m_email);
    v.details->phone = trimVendorBlanks(m_phone);
    v.details->address = trimVendorBlanks(m_address);
    v.details->website = trimVendorBlanks(m_website);
    v.details->notes = trimVendorBlanks(m_notes);
    return v;
}

// The check needs both the snapshot and the source transaction. Only name, email, phone, address
// and website are compared, so changing only the ID, type or notes teaches nothing. New contacts
// carry no provenance, so they never teach.
bool VendorEditorModel::teaches(const Vendor &saved)
{
    if (!saved.details->originalParsedFields || !saved.details->sourceTxId)
        return false;
    const VendorFieldSnapshot &read = *saved.details->originalParsedFields;
    return saved.name != read.name || saved.details->email != read.email ||
           saved.details->phone != read.phone || saved.details->address != read.address ||
           saved.details->website != read.website;
}

bool VendorEditorModel::contactExists(const QString &id) const
{
    const QList<Vendor> &vendors = m_store.data().vendors;
    return std::any_of(vendors.cbegin(), vendors.cend(), [&](const Vendor &v) { return v.id == id; });
}

bool VendorEditorModel::save()
{
    // Refused while the ledger is not open: the form stays, with the reason.
    if (!m_store.acceptsEdits())
        return false;
    // For an edit, record() has already copied the existing id, which the existence check below
    // relies on.
    Vendor v = record();
    if (isNew())
        v.id = Ids::vendorId();
    // An edit whose card has gone would change nothing yet report success.
    if (!isNew() && !contactExists(v.id)) {
        m_store.showToast(goneMessage, DataStore::ToastKind::failure);
        return false;
    }
    if (teaches(v)) {
        // The store is given the id, the receipt transaction, what was read, and the corrected
        // values, in that order.
        m_store.learnFromVendorEdit(v.id, *v.details->sourceTxId, *v.details->originalParsedFields,
                                    VendorFieldSnapshot{v.name, v.details->email, v.details->phone,
                                                        v.details->address, v.details->website});
        // Learning folds cards sharing an address, which may take this one.
        if (!contactExists(v.id)) {
            m_store.showToast(goneMessage, DataStore::ToastKind::failure);
            return false;
        }
    }
    m_store.saveContact(v, isNew());
    // A refused change (the ledger still opening) keeps the form.
    const QList<Vendor> &vendors = m_store.data().vendors;
    // Uses Vendor equality over the whole record, so the save counts only if the store kept v
    // exactly as given.
    if (std::none_of(vendors.cbegin(), vendors.cend(), [&](const Vendor &stored) { return stored == v; }))
        return false;
    close();
    return true;
}

void VendorEditorModel::remove()
{
    // Refused while the ledger is not open: the form stays, with the reason.
    if (!m_store.acceptsEdits())
        return;
    // A new contact has nothing to delete, but the sheet still closes.
    if (m_existing)
        m_store.deleteContact(m_existing->id);
    close();
}

void VendorEditorModel::close()
{
    // Closing is emitted before the slot is cleared, so listeners react while the sheet is still
    // the current one.
    emit closing();
    m_store.setSheet(std::nullopt);
}

} // namespace kestova
