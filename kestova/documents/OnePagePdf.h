#pragma once

#include <QString>

#include <optional>

namespace kestova {

struct DocumentLayout;

// Writes a document as one PDF page exactly as large as its layout (no
// margins, 72 dpi so one unit is one point, text kept as text), for saving
// whole and for printing later on as many sheets as it needs. Shared by the
// financial report and the invoice page. Safe on any thread.
class OnePagePdf {
public:
    // Writes `layout` to `path` through a temporary file that replaces `path`
    // only once the page painted cleanly and every byte is on disk. False
    // leaves no new file behind and an old one untouched.
    static bool write(const DocumentLayout &layout, const QString &path);

    // Our own folder for rendered documents (user-only, mode 0700), made when
    // missing and tightened when it is looser. None when it cannot be made
    // private (not a real folder, or a link).
    static std::optional<QString> exportFolder();
};

} // namespace kestova
