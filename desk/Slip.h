#pragma once
// The loan slip handed to a member at the end of a visit: the library, the member, the
// date, each title with its code and due date, and the total. On the paper of the desk's
// own printer (Projekat.ini, [Pult] Papir_Potvrde): a sheet (A4, A5, A6) or a receipt
// roll 80 mm or 58 mm wide, as long as the slip is; text wraps to the width, a word
// longer than a line breaks anywhere, so nothing is ever cut off.

#include "desk/Letters.h"

#include <QDate>
#include <QPageLayout>
#include <QString>

#include <cstdint>
#include <vector>

class QPagedPaintDevice;

namespace desk {

enum class SlipPaper { A4, A5, A6, Roll80, Roll58 };

// The desk's settings of its slips, in Projekat.ini in the folder given.
struct SlipSettings {
    SlipPaper paper = SlipPaper::Roll80;
    bool atOnce = false;  // printed as each visit ends, without F9
    static SlipSettings Read(const QString& folder);
    void Write(const QString& folder) const;
};
QString SlipPaperName(SlipPaper paper);  // as the setting is written: "A4", ..., "80mm", "58mm"

struct SlipItem {
    QString title, code;
    QDate due;  // invalid: none ("—")
};

struct Slip {
    std::int64_t loan = 0;
    QString memberName, card;
    QDate date;
    std::vector<SlipItem> items;
};

// The slip of a loan as it is stored (its member, date and items); throws db::Error.
Slip SlipForLoan(db::engine::Session& session, std::int64_t loan);

QString SlipHtml(const Library& library, const Slip& slip);
// The page for the paper; a roll's page is as long as the slip laid out at its width, up to
// a metre (a longer slip goes on as further pieces of the roll).
QPageLayout SlipPage(SlipPaper paper, const Library& library, const Slip& slip);

int WriteSlipPdf(const QString& path, SlipPaper paper, const Library& library, const Slip& slip, bool overwrite);
// Sets the printer's page for the paper and prints; throws db::Error when it fails.
int PrintSlip(QPagedPaintDevice& printer, SlipPaper paper, const Library& library, const Slip& slip);

}  // namespace desk
