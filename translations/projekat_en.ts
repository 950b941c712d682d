<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="sr_Latn">
<context>
    <name>Backup</name>
    <message>
        <source>Rezervna kopija nije napravljena: fascikla %1 ne postoji.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rezervna kopija je otkazana; ništa nije napisano.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rezervna kopija nije napravljena: baza je predugo zauzeta drugim programom. Pokušajte ponovo.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rezervna kopija nije napravljena: provera kopije nije prošla (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Baza je na serveru (%1): rezervnu kopiju pravi server. Vlasnik baze je pravi alatom pg_dump, na primer „pg_dump -Fc -f biblioteka.dump …“; ovde ništa nije napisano.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kopija je napravljena, ali se datum kopije ne može zapisati u %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rezervna kopija nije napravljena: %1 već postoji, a postojeća datoteka se nikad ne zamenjuje. Izaberite drugo ime.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rezervna kopija nije napravljena: na disku nema mesta za nju (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rezervna kopija nije napravljena: u tu fasciklu se ne može pisati (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rezervna kopija nije napravljena: %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Circulation</name>
    <message>
        <source>Nepoznata šifra „%1“.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>„%1“ je već izdata u ovoj poseti: ponovljeni sken je preskočen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Član je blokiran.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Član je blokiran: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>„%1“ je već kod ovog člana, od %2 (rok %3). Za produženje: F5.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Članarina je istekla %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Član već ima %1 knjiga, a granica je %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  „%1“, rok %2 (kasni %3 dana)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Član ima knjige koje kasne:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>„%1“ je kod člana %2 (od %3). Vratiti je od njega i izdati ovde?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(nepoznat)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>„%1“ je u međuvremenu izdata na drugom pultu (član %2): nije izdata ovde.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>„%1“ (%2) nije izdata: nema šta da se vrati.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>„%1“ je u međuvremenu ponovo izdata (član %2): vraćanje ostaje.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vraćanje „%1“ je u međuvremenu izmenjeno: ostaje kako jeste.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>već produžena %1 put(a), koliko pravila dozvoljavaju</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>kasni %1 dana: prvo se vraća</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>rok %1 se produženjem danas ne bi pomerio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>u međuvremenu vraćena ili produžena na drugom pultu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>„%1“ je u međuvremenu vraćena: rok nije promenjen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Karta %1 je već data članu %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Član je u međuvremenu obrisan na drugom pultu: izmene nisu sačuvane.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeskActions</name>
    <message>
        <source>Rezervna kopija baze</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pravi se rezervna kopija…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Otkaži</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rezervna kopija je napravljena i proverena: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rezervna kopija baze još nije napravljena.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Poslednja rezervna kopija je starija od nedelju dana (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Poslednja rezervna kopija: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Potvrda o pozajmici u PDF (nema štampača)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Potvrda o pozajmici u PDF</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeskSchema</name>
    <message>
        <source>tekst</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>datum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ceo broj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Baza nema tabelu %1, pa joj se ne mogu dodati podaci pulta.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kolona %1.%2 je obavezna, a pult je ne popunjava: baza nije dopunjena. Neka je dozvoli praznu ili joj da podrazumevanu vrednost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kolona %1.%2 već postoji, ali je tipa %3, a pultu treba %4: baza nije dopunjena.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>U tabeli %1 ima ponovljenih vrednosti, pa se indeks %2 ne može napraviti: baza nije dopunjena. (%3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>kolona %1.%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tabela %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>indeks %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>početni red tabele %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 na serveru</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>karte članova i njihovi podaci (članarina, telefon, e-pošta, napomena)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>rokovi vraćanja i produženja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pravila pozajmice i neradni dani</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>opomene</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ko je izdao revers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>zaštita brojača na serveru</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>brža pretraga</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kopija se pravi samo od baze u datoteci.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kopija baze ne može da se napravi (%1): %2. Baza nije dopunjena.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Engine</name>
    <message>
        <source>Baza podataka je zauzeta: koristi je drugi program. Pokusajte ponovo.</source>
        <translation>The database is busy: another program is using it. Try again.</translation>
    </message>
    <message>
        <source>U tabelu &quot;%1&quot; ne moze da se doda nijedan novi zapis: potrosen je njen opseg brojeva (poslednji dati broj je najveci koji postoji).</source>
        <translation>No new record can be added to &quot;%1&quot;: its key range is exhausted (the last key given out is the largest there is).</translation>
    </message>
    <message>
        <source>Datoteka baze podataka je samo za čitanje, pa promene ne mogu da se sačuvaju.</source>
        <translation>The database file is read-only, so changes cannot be stored.</translation>
    </message>
    <message>
        <source>Disk je pun: promena nije sačuvana.</source>
        <translation>The disk is full: the change could not be stored.</translation>
    </message>
    <message>
        <source>Datoteka nije baza podataka.</source>
        <translation>The file is not a database.</translation>
    </message>
    <message>
        <source>Datoteka baze podataka je oštećena (%1).</source>
        <translation>The database file is damaged (%1).</translation>
    </message>
    <message>
        <source>Datoteka baze podataka ili njen dnevnik ne mogu da se otvore (%1).</source>
        <translation>Could not open the database file or its journal (%1).</translation>
    </message>
    <message>
        <source>Datoteka baze podataka ne može da se čita ili upisuje (%1).</source>
        <translation>Could not read or write the database file (%1).</translation>
    </message>
    <message>
        <source>Pristup datoteci baze podataka je odbijen (%1).</source>
        <translation>Access to the database file was denied (%1).</translation>
    </message>
    <message>
        <source>Veza sa bazom podataka nije otvorena.</source>
        <translation>The connection to the database is not open.</translation>
    </message>
    <message>
        <source>Fascikla datoteke baze podataka je samo za čitanje, pa dnevnik prekinute promene ne može da se poništi i ukloni dok fascikla ne dozvoli upis.</source>
        <translation>The folder of the database file is read-only, so the journal of an interrupted change cannot be rolled back and removed until the folder is writable.</translation>
    </message>
    <message>
        <source>Datoteka baze podataka je samo za čitanje, pa dnevnik prekinute promene ne može da se poništi dok datoteka ne dozvoli upis.</source>
        <translation>The database file is read-only, so the journal of an interrupted change cannot be rolled back until the file is writable.</translation>
    </message>
    <message>
        <source>Fascikla datoteke baze podataka je samo za čitanje, pa promene ne mogu da se sačuvaju.</source>
        <translation>The folder of the database file is read-only, so changes cannot be stored.</translation>
    </message>
    <message>
        <source>Datoteka baze podataka je uklonjena ili zamenjena dok je bila otvorena, pa promene ne mogu da se sačuvaju.</source>
        <translation>The database file was removed or replaced while it was open, so changes cannot be stored.</translation>
    </message>
    <message>
        <source>Datoteka baze podataka je fascikla.</source>
        <translation>The database file is a folder.</translation>
    </message>
    <message>
        <source>Datoteka baze podataka je u režimu WAL, kome treba fascikla u koju može da se upisuje, a fascikla je samo za čitanje: datoteka ne može da se otvori dok fascikla ne dozvoli upis.</source>
        <translation>The database file is in WAL mode, which needs its folder writable, and the folder is read-only: the file cannot be opened until the folder is writable.</translation>
    </message>
    <message>
        <source>Datoteka baze podataka &apos;%1&apos; je uklonjena ili preimenovana dok je bila otvorena. Vratite je i pokušajte ponovo.</source>
        <translation>The database file &apos;%1&apos; was removed or renamed while it was open. Put it back and try again.</translation>
    </message>
    <message>
        <source>Datoteka baze podataka &apos;%1&apos; je ispražnjena dok je bila otvorena. Vratite bazu podataka i pokušajte ponovo.</source>
        <translation>The database file &apos;%1&apos; was emptied while it was open. Put the database back and try again.</translation>
    </message>
    <message>
        <source>Datoteka &apos;%1&apos; nije pronađena.</source>
        <translation>Could not find file &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>Datoteka &apos;%1&apos; je prazna: nije baza podataka.</source>
        <translation>The file &apos;%1&apos; is empty: it is not a database.</translation>
    </message>
    <message>
        <source>Datoteka &apos;%1&apos; je baza starijeg Jet formata (%2); ovaj program ne može da je otvori.</source>
        <translation>The file &apos;%1&apos; is an older Jet-format (%2) database; this program cannot open it.</translation>
    </message>
    <message>
        <source>Datoteka &apos;%1&apos; je baza Access formata (ACCDB); ovaj program ne može da je otvori.</source>
        <translation>The file &apos;%1&apos; is an Access-format (ACCDB) database; this program cannot open it.</translation>
    </message>
    <message>
        <source>Datoteka &apos;%1&apos; nije baza podataka.</source>
        <translation>The file &apos;%1&apos; is not a database.</translation>
    </message>
    <message>
        <source>Datoteka &apos;%1&apos; ne može da se pročita.</source>
        <translation>Could not read the file &apos;%1&apos;.</translation>
    </message>
</context>
<context>
    <name>Letters</name>
    <message>
        <source>prva</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>druga</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>treća</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>četvrta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>peta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Datum: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Broj članske karte: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OPOMENA (%1 opomena)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Poštovani/a %1,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>prema našoj evidenciji niste vratili sledeće knjige, kojima je rok vraćanja istekao:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Naslov</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Šifra</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rok vraćanja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dana kašnjenja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Molimo Vas da knjige vratite što pre. Ako ste ih vratili u međuvremenu, smatrajte ovu opomenu bespredmetnom.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S poštovanjem,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nema zakasnelih knjiga za opomenu: nijedna opomena nije napisana.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fascikla %1 ne postoji.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nema zakasnelih knjiga za opomenu: nijedna opomena nije odštampana.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>&amp;Da</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Ne</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>U redu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Otkaži</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OldDatabase</name>
    <message>
        <source>Baza %1 nije prebacena u novi oblik: deo podataka u njoj ne moze da se procita (datoteka je verovatno ostecena). Datoteka %1 je ostala kakva je bila i nista novo nije sacuvano.
Nije procitano:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
  ... (jos %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Ono sto moze da se procita prebacuje alat: projekat-db import --accept-losses %1 NOVA.mdb</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Overdue</name>
    <message>
        <source>Član</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Karta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Telefon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E-pošta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adresa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Naslov</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Šifra</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dana kašnjenja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opomena poslato</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ova baza nema rokove vraćanja: pult je još nije dopunio svojim podacima (%1), pa nema ni zakasnelih knjiga. Otvorite je jednom u prozoru „Pult“ ili pokrenite „projekat-db upgrade“.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OverdueWindow</name>
    <message>
        <source>Zakašnjenja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kasni &amp;najmanje:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> dana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Traži:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>član, karta, telefon, naslov, šifra…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Opomene…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Izvoz u CSV…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Zatvori</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Printing</name>
    <message>
        <source>Nova strana se ne može započeti: štampa nije uspela.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Štampač nije prihvatio posao: ništa nije odštampano.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Štampa nije završena: štampač je prijavio grešku.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 već postoji; izaberite drugo ime (na primer s današnjim datumom).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fascikla %1 ne postoji</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 nije fascikla</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF se ne može napisati u %1: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF se ne može napisati u %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordWriter</name>
    <message>
        <source>Zapis je promenio drugi korisnik otkako je procitan. Zatvorite i otvorite tabele da vidite sadasnje vrednosti.</source>
        <translation>The record was changed by another user since it was read. Close and open the tables to see the current values.</translation>
    </message>
    <message>
        <source>Zapis je obrisao drugi korisnik.</source>
        <translation>The record was deleted by another user.</translation>
    </message>
    <message>
        <source>Sacuvani zapis nije mogao ponovo da se procita.</source>
        <translation>The stored record could not be read back.</translation>
    </message>
    <message>
        <source>Veza sa serverom baze podataka je prekinuta pre nego sto je izmena izvrsena, pa nista nije promenjeno. Ovde se nista ne gubi: sacuvajte zapis ponovo.</source>
        <translation>The connection to the database server was lost before the change was made, so nothing was changed. Nothing is lost here: store the record again.</translation>
    </message>
    <message>
        <source>Zapis ne moze da se obrise: na njega se pozivaju drugi zapisi (%1).</source>
        <translation>The record cannot be deleted: other records refer to it (%1).</translation>
    </message>
    <message>
        <source>Zapis se poziva na zapis koji ne postoji (%1).</source>
        <translation>The record refers to a record that does not exist (%1).</translation>
    </message>
</context>
<context>
    <name>Rules</name>
    <message>
        <source>Rok pozajmice mora biti od 1 do 365 dana.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Najviše knjiga mora biti od 1 do 1000.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Najviše produženja mora biti od 0 do 100.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Članarina mora trajati od 1 do 120 meseci.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bar jedan dan u nedelji mora biti radni.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScanKeeper</name>
    <message>
        <source>Čeka na red posle odgovora: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Server</name>
    <message>
        <source>Veza sa serverom baze podataka je prekinuta (%1). Ovde se nista ne gubi: sledeci korak se ponovo povezuje; tada ponovo sacuvajte zapis.</source>
        <translation>The connection to the database server was lost (%1). Nothing is lost here: the next step connects again; store the record again then.</translation>
    </message>
    <message>
        <source>bez navedenog razloga</source>
        <translation>no reason given</translation>
    </message>
    <message>
        <source>Tabela je potrosila svoj opseg brojeva za nove zapise (%1).</source>
        <translation>The table has used up its range of numbers for new records (%1).</translation>
    </message>
    <message>
        <source>Broj %1 ne ostavlja mesta za nove zapise posle sebe, pa je odbijen: unesite manji, ili nijedan za sledeci slobodan.</source>
        <translation>The ID %1 leaves no room for new records after it, so it is refused: give a smaller one, or none for the next free one.</translation>
    </message>
    <message>
        <source>Server baze podataka nije odgovorio na vreme, pa je cekanje prekinuto. Ovde se nista ne gubi: sledeci korak se ponovo povezuje; tada ponovo sacuvajte zapis.</source>
        <translation>The database server did not answer in time, and the wait was given up. Nothing is lost here: the next step connects again; store the record again then.</translation>
    </message>
    <message>
        <source>Veza sa serverom baze podataka je prekinuta (%1) pre nego sto je server javio da li je zapis sacuvan. Zatvorite i otvorite tabele da vidite da li je zapis tu pre nego sto ga ponovo sacuvate.</source>
        <translation>The connection to the database server was lost (%1) before it told whether the record was stored. Close and open the tables to see whether it is there before storing it again.</translation>
    </message>
    <message>
        <source>Zapis je sacuvan, ali je odgovor servera izgubljen (%1).</source>
        <translation>The record was stored, but the server&apos;s answer was lost (%1).</translation>
    </message>
    <message>
        <source>Tekst za %1 sadrži znak NUL, koji server baze podataka ne može da sačuva. Uklonite ga i sačuvajte ponovo.</source>
        <translation>The text for %1 holds a NUL character, which the database server cannot store. Remove it and store again.</translation>
    </message>
    <message>
        <source>Veza sa serverom baze podataka nije uspostavljena: nema dovoljno memorije.</source>
        <translation>Could not connect to the database server: out of memory.</translation>
    </message>
    <message>
        <source>Veza sa serverom baze podataka nije uspostavljena (%1): %2</source>
        <translation>Could not connect to the database server (%1): %2</translation>
    </message>
    <message>
        <source>lokalni server</source>
        <translation>the local server</translation>
    </message>
    <message>
        <source>server %1</source>
        <translation>host %1</translation>
    </message>
    <message>
        <source>, baza %1</source>
        <translation>, database %1</translation>
    </message>
    <message>
        <source>Vrednost nije ispravan datum: %1</source>
        <translation>The value is not a valid date: %1</translation>
    </message>
    <message>
        <source>Server baze podataka sada ne prima promene (%1).</source>
        <translation>The database server takes no changes now (%1).</translation>
    </message>
    <message>
        <source>Pristup bazi podataka je odbijen (%1).</source>
        <translation>Access to the database was denied (%1).</translation>
    </message>
    <message>
        <source>vrednost</source>
        <translation>a value</translation>
    </message>
    <message>
        <source>ovo polje</source>
        <translation>this field</translation>
    </message>
    <message>
        <source>libpq ne poznaje ključ &quot;%1&quot;</source>
        <translation>libpq knows no key &quot;%1&quot;</translation>
    </message>
    <message>
        <source>nije ispravan URI (svaki %-escape je % i dve heksadecimalne cifre; parametar je ključ=vrednost)</source>
        <translation>it is not a valid URI (each %-escape is % and two hexadecimal digits; a parameter is key=value)</translation>
    </message>
    <message>
        <source>nije niz podešavanja ključ=vrednost (vrednost sa razmacima ide u jednostruke navodnike, a navodnik i obrnuta kosa crta u njoj kao \&apos; i \\)</source>
        <translation>it is not a list of key=value settings (a value holding spaces goes in single quotes, with \&apos; and \\ for a quote and a backslash inside)</translation>
    </message>
    <message>
        <source>Niska za vezu sa serverom baze podataka (%1) ne može da se pročita: %2. Ovde se ne prikazuje, jer može da sadrži tajnu.</source>
        <translation>The database server connection string in %1 cannot be read: %2. It is not shown here, since it may hold a secret.</translation>
    </message>
    <message>
        <source>Niska za vezu sa serverom baze podataka (%1) sadrži lozinku. Lozinki tu nije mesto: stavite je u datoteku lozinki biblioteke libpq (~/.pgpass ili datoteku koju navodi PGPASSFILE), u datoteku servisa (~/.pg_service.conf) ili u okruženje (PGPASSWORD), i uklonite je iz niske.</source>
        <translation>The database server connection string in %1 holds a password. A password does not belong there: put it in libpq&apos;s password file (~/.pgpass, or the file PGPASSFILE names), in a service file (~/.pg_service.conf) or in the environment (PGPASSWORD), and take it out of %1.</translation>
    </message>
    <message>
        <source>Niska za vezu sa serverom baze podataka (%1) sadrži lozinku ključa klijenta (sslpassword). Njoj tu nije mesto: stavite je u datoteku servisa (~/.pg_service.conf) ili koristite ključ bez nje, i uklonite je iz niske.</source>
        <translation>The database server connection string in %1 holds a password, the client key&apos;s pass phrase (sslpassword). It does not belong there: put it in a service file (~/.pg_service.conf), or use a key without one, and take it out of %1.</translation>
    </message>
    <message>
        <source>Datoteka lozinki %1 se ne koristi: nije obična datoteka.</source>
        <translation>The password file %1 is not used: it is not a plain file.</translation>
    </message>
    <message>
        <source>Datoteka lozinki %1 se ne koristi: mogu da je čitaju i drugi. Neka bude samo vaša (chmod 600 %1).</source>
        <translation>The password file %1 is not used: others may read it. Make it yours alone (chmod 600 %1).</translation>
    </message>
    <message>
        <source>Datoteka podešavanja %1 ne može da se pročita.</source>
        <translation>The settings file %1 cannot be read.</translation>
    </message>
</context>
<context>
    <name>ServerWait</name>
    <message>
        <source>Cekam odgovor servera baze podataka...</source>
        <translation>Waiting for the database server...</translation>
    </message>
    <message>
        <source>Odustani</source>
        <translation>Give up</translation>
    </message>
</context>
<context>
    <name>Slip</name>
    <message>
        <source>Podešavanje se ne može zapisati u %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Revers %1 ne postoji.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>POTVRDA O POZAJMICI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Član: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Karta: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Datum: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Šifra: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vratiti do: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ukupno knjiga: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Štampač ne prima papir %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Statistics</name>
    <message>
        <source>januar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>februar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>april</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>maj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>jun</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>jul</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>avgust</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>septembar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>oktobar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>novembar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>decembar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pozajmice po mesecima %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reversa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Knjiga</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Najčitaniji naslovi %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Šifra</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Puta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Najmanje čitani naslovi %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aktivni članovi %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zakasnele knjige</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Primeraka</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1–7 dana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8–30 dana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>preko 30 dana</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StatisticsWindow</name>
    <message>
        <source>Statistika</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Godina:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Period &amp;od:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dd.MM.yyyy.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;do:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pozajmice po mesecima</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Naslovi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Najčitaniji</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Najmanje čitani</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Članovi i zakašnjenja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aktivni članovi u periodu:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kasni 1–7 dana:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kasni 8–30 dana:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kasni preko 30 dana:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Izvoz u CSV…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Zatvori</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TClanForm</name>
    <message>
        <source>&amp;Sačuvaj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Odustani</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Novi član</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Član: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upišite ime ili prezime člana.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Član</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Ime:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Prezime:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Adresa:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Telefon:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;E-pošta:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Karta:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>skenirajte ili upišite broj karte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Članarina &amp;do:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dd.MM.yyyy.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bez datuma</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Blokiran</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Napomena:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TPravila</name>
    <message>
        <source>&amp;Sačuvaj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Od&amp;ustani</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pravila</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Rok pozajmice (dana):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Najviše &amp;knjiga kod člana:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Najviše &amp;produženja:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Članarina &amp;traje (meseci):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Naziv &amp;biblioteke:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Adresa biblioteke:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Neradni dani u nedelji</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>uto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sre</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>čet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sub</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ned</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Istekla članarina &amp;odbija izdavanje (inače pita)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dostignuta &amp;granica odbija izdavanje (inače pita)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Knjige koje &amp;kasne se ne produžuju</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Neradni datumi:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Datum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dd.MM.yyyy.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>opis (npr. Božić)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Dodaj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Ukloni</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TPult</name>
    <message>
        <source>Baza na serveru (%1) još nema podatke koje pult koristi (karte članova, rokove, pravila). Korisnik pulta ne sme da menja tabele: vlasnik baze treba jednom da pokrene

projekat-db upgrade &quot;veza do baze&quot;

Pult se do tada ne otvara; ostali prozori rade kao i do sada.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Baza je dopunjena za pult; kopija pre dopune: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nema člana sa kartom ili imenom „%1“.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Član: %1. Skenirajte knjige; Esc završava posetu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Član je blokiran: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Šifra knjige:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Karta ili ime člana:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>skenirajte knjigu koja se izdaje</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>skenirajte kartu ili kucajte ime</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (istekla)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BLOKIRAN: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 dana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

Izdati „%1“ ipak?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nije izdata: „%1“.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vraćena od člana %1: „%2“.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Izdata: „%1“ (%2), rok %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kraj posete: %1, izdato knjiga: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vraćena: „%1“ (%2) — član %3, izdata %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(nepoznat)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, kasni %1 dana.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nema vraćanja koje bi se poništilo.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Poništeno vraćanje: „%1“ je ponovo kod člana %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Produženje: prvo otvorite člana.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Član nema knjiga za produženje.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Produžena: „%1“, novi rok %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nije produžena: „%1“ — %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rok: prvo izaberite knjigu člana (strelice gore i dole).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rok za „%1“ promenjen na %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Baza (*.mdb)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rezervna kopija: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Potvrda: nema reversa (izdajte knjige ili izaberite zaduženje člana).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Potvrda za revers %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pult koristi podatke koje baza %1 još nema. Dodaju se:
- %2

Da li da se baza dopuni? Pre toga se pravi kopija baze, %3, pored nje. Revers i ostali prozori rade i dalje kao do sada.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodaje se:
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Potvrda za revers %1 u PDF: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pult</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Izdavanje</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Član</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ime:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adresa:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Karta:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Članarina do:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Napomena:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Šifra</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Naslov</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Izdato</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kasni</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Produženja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Izdao</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Novi član (F4)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Izmeni člana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Produži (F5)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rok… (Ctrl+D)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kraj posete (Esc, F12)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pravila…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Vraćanje</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>skenirajte knjigu koja se vraća</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+Z poništava poslednje vraćanje.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zakašnjenja (F6)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Statistika (F7)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Potvrda (F9)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Potvrda u PDF… (Shift+F9)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rezervna kopija (F8)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TRok</name>
    <message>
        <source>&amp;Sačuvaj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Odustani</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rok za „%1“:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rok vraćanja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Novi rok:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dd.MM.yyyy.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>db::Field</name>
    <message>
        <source>Polje &quot;%1&quot; prima najvise %2 znakova, a tekst ih ima %3: tekst nije upisan.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>desk::OverdueWindow</name>
    <message>
        <source>PDF, sve u jednoj datoteci…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF, datoteka za svakog člana…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pregled pre štampe…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Štampa…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prikazano prvih %1 (još se učitava dok listate)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ukupno: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Izvoz zakašnjenja u CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV se ne može napisati u %1: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nema zakasnelih knjiga za opomenu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opomene u PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fascikla za opomene</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opomena: %1. Zapisano kao poslato.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>desk::StatisticsWindow</name>
    <message>
        <source>Mesec</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reversa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Knjiga</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Naslov</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Šifra</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Puta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Izvoz statistike u CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV se ne može napisati u %1: %2.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
