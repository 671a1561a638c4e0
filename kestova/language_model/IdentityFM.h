#pragma once

#include "kestova/language_model/GeneratedContent.h"
#include "kestova/language_model/GenerationSchema.h"

#include <QString>

#include <optional>

namespace kestova {

// Who issued the receipt, asked for on its own.
struct IdentityFM {
    QString merchant;
    QString category;
    std::optional<QString> merchantAddress;
    std::optional<QString> merchantPhone;
    std::optional<QString> merchantEmail;
    std::optional<QString> merchantWebsite;

    static const GenerationSchema &schema();
    static std::optional<IdentityFM> fromContent(const GeneratedContent &content);
};

} // namespace kestova
