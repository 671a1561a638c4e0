#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kestova::ReceiptFieldMapper {

// The contact block of a receipt or invoice; each field from its own pass.
struct MappedContact {
    std::optional<QString> address;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> website;
    std::optional<QString> notes;
    std::optional<QString> billedToName;
    std::optional<QString> billedToOrg;

    friend bool operator==(const MappedContact &, const MappedContact &) = default;
};

MappedContact contactDetails(const QStringList &lines);

} // namespace kestova::ReceiptFieldMapper
