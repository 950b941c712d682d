<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="sr_Latn">
<context>
    <name>BackupTexts</name>
    <message>
        <source>Rezervna kopija nije napravljena: fascikla %1 ne postoji.</source>
        <translation>No backup was made: the folder %1 does not exist.</translation>
    </message>
    <message>
        <source>Rezervna kopija je otkazana; ništa nije napisano.</source>
        <translation>The backup was cancelled; nothing was written.</translation>
    </message>
    <message>
        <source>Rezervna kopija nije napravljena: baza je predugo zauzeta drugim programom. Pokušajte ponovo.</source>
        <translation>No backup was made: another program kept the database busy for too long. Try again.</translation>
    </message>
    <message>
        <source>Rezervna kopija nije napravljena: provera kopije nije prošla (%1).</source>
        <translation>No backup was made: the check of the copy failed (%1).</translation>
    </message>
    <message>
        <source>Baza je na serveru (%1): rezervnu kopiju pravi server. Vlasnik baze je pravi alatom pg_dump, na primer „pg_dump -Fc -f biblioteka.dump …“; ovde ništa nije napisano.</source>
        <translation>The database is on a server (%1): the server makes its backups. The database owner makes them with pg_dump, for example “pg_dump -Fc -f biblioteka.dump …”; nothing was written here.</translation>
    </message>
    <message>
        <source>Kopija je napravljena, ali se datum kopije ne može zapisati u %1.</source>
        <translation>The copy was made, but the date of the copy cannot be written to %1.</translation>
    </message>
    <message>
        <source>Rezervna kopija nije napravljena: %1 već postoji, a postojeća datoteka se nikad ne zamenjuje. Izaberite drugo ime.</source>
        <translation>No backup was made: %1 already exists, and an existing file is never replaced. Choose another name.</translation>
    </message>
    <message>
        <source>Rezervna kopija nije napravljena: na disku nema mesta za nju (%1).</source>
        <translation>No backup was made: there is no room for it on the disk (%1).</translation>
    </message>
    <message>
        <source>Rezervna kopija nije napravljena: u tu fasciklu se ne može pisati (%1).</source>
        <translation>No backup was made: that folder cannot be written to (%1).</translation>
    </message>
    <message>
        <source>Rezervna kopija nije napravljena: %1.</source>
        <translation>No backup was made: %1.</translation>
    </message>
</context>
<context>
    <name>CirculationTexts</name>
    <message>
        <source>Nepoznata šifra „%1“.</source>
        <translation>Unknown code “%1”.</translation>
    </message>
    <message>
        <source>„%1“ je već izdata u ovoj poseti: ponovljeni sken je preskočen.</source>
        <translation>“%1” was already issued in this visit: the repeated scan was skipped.</translation>
    </message>
    <message>
        <source>Član je blokiran.</source>
        <translation>The member is blocked.</translation>
    </message>
    <message>
        <source>Član je blokiran: %1</source>
        <translation>The member is blocked: %1</translation>
    </message>
    <message>
        <source>„%1“ je već kod ovog člana, od %2 (rok %3). Za produženje: F5.</source>
        <translation>“%1” is already with this member, since %2 (due %3). To renew: F5.</translation>
    </message>
    <message>
        <source>Članarina je istekla %1</source>
        <translation>The membership expired on %1</translation>
    </message>
    <message>
        <source>Član već ima %1 knjiga, a granica je %2.</source>
        <translation>The member already has %1 books, and the limit is %2.</translation>
    </message>
    <message>
        <source>  „%1“, rok %2 (kasni %3 dana)</source>
        <translation>  “%1”, due %2 (%3 days late)</translation>
    </message>
    <message>
        <source>Član ima knjige koje kasne:
%1</source>
        <translation>The member has overdue books:
%1</translation>
    </message>
    <message>
        <source>„%1“ je kod člana %2 (od %3). Vratiti je od njega i izdati ovde?</source>
        <translation>“%1” is with the member %2 (since %3). Return it from them and issue it here?</translation>
    </message>
    <message>
        <source>(nepoznat)</source>
        <translation>(unknown)</translation>
    </message>
    <message>
        <source>„%1“ je u međuvremenu izdata na drugom pultu (član %2): nije izdata ovde.</source>
        <translation>“%1” was meanwhile issued at another desk (member %2): it was not issued here.</translation>
    </message>
    <message>
        <source>„%1“ (%2) nije izdata: nema šta da se vrati.</source>
        <translation>“%1” (%2) is not on loan: there is nothing to return.</translation>
    </message>
    <message>
        <source>„%1“ je u međuvremenu ponovo izdata (član %2): vraćanje ostaje.</source>
        <translation>“%1” was meanwhile issued again (member %2): the return stays.</translation>
    </message>
    <message>
        <source>Vraćanje „%1“ je u međuvremenu izmenjeno: ostaje kako jeste.</source>
        <translation>The return of “%1” was meanwhile changed: it stays as it is.</translation>
    </message>
    <message>
        <source>već produžena %1 put(a), koliko pravila dozvoljavaju</source>
        <translation>already renewed %1 time(s), as many as the rules allow</translation>
    </message>
    <message>
        <source>kasni %1 dana: prvo se vraća</source>
        <translation>%1 days late: it is returned first</translation>
    </message>
    <message>
        <source>rok %1 se produženjem danas ne bi pomerio</source>
        <translation>renewing today would not move the due date %1</translation>
    </message>
    <message>
        <source>u međuvremenu vraćena ili produžena na drugom pultu</source>
        <translation>meanwhile returned or renewed at another desk</translation>
    </message>
    <message>
        <source>„%1“ je u međuvremenu vraćena: rok nije promenjen.</source>
        <translation>“%1” was meanwhile returned: the due date was not changed.</translation>
    </message>
    <message>
        <source>Karta %1 je već data članu %2.</source>
        <translation>The card %1 is already given to the member %2.</translation>
    </message>
    <message>
        <source>Član je u međuvremenu obrisan na drugom pultu: izmene nisu sačuvane.</source>
        <translation>The member was meanwhile deleted at another desk: the changes were not saved.</translation>
    </message>
</context>
<context>
    <name>DataGridModel</name>
    <message>
        <source>Ovaj zapis je u međuvremenu promenio drugi korisnik. Vaše izmene su zadržane; pri čuvanju se proverava da li se slažu s njegovim.</source>
        <translation>Another user changed this record meanwhile. Your changes are kept; storing checks whether they agree with theirs.</translation>
    </message>
    <message>
        <source>Ovaj zapis je u međuvremenu obrisao drugi korisnik. Vaše izmene su zadržane.</source>
        <translation>Another user deleted this record meanwhile. Your changes are kept.</translation>
    </message>
</context>
<context>
    <name>DeskActionsTexts</name>
    <message>
        <source>Rezervna kopija baze</source>
        <translation>Database backup</translation>
    </message>
    <message>
        <source>Pravi se rezervna kopija…</source>
        <translation>Making a backup…</translation>
    </message>
    <message>
        <source>Otkaži</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Rezervna kopija je napravljena i proverena: %1</source>
        <translation>The backup was made and checked: %1</translation>
    </message>
    <message>
        <source>Rezervna kopija baze još nije napravljena.</source>
        <translation>No backup of the database has been made yet.</translation>
    </message>
    <message>
        <source>Poslednja rezervna kopija je starija od nedelju dana (%1).</source>
        <translation>The last backup is older than a week (%1).</translation>
    </message>
    <message>
        <source>Poslednja rezervna kopija: %1</source>
        <translation>Last backup: %1</translation>
    </message>
    <message>
        <source>Potvrda o pozajmici u PDF (nema štampača)</source>
        <translation>Loan slip as PDF (no printer)</translation>
    </message>
    <message>
        <source>Potvrda o pozajmici u PDF</source>
        <translation>Loan slip as PDF</translation>
    </message>
</context>
<context>
    <name>DeskSchemaTexts</name>
    <message>
        <source>tekst</source>
        <translation>text</translation>
    </message>
    <message>
        <source>datum</source>
        <translation>date</translation>
    </message>
    <message>
        <source>ceo broj</source>
        <translation>integer</translation>
    </message>
    <message>
        <source>Baza nema tabelu %1, pa joj se ne mogu dodati podaci pulta.</source>
        <translation>The database has no table %1, so the desk&apos;s data cannot be added to it.</translation>
    </message>
    <message>
        <source>Kolona %1.%2 je obavezna, a pult je ne popunjava: baza nije dopunjena. Neka je dozvoli praznu ili joj da podrazumevanu vrednost.</source>
        <translation>The column %1.%2 is required, and the desk does not fill it in: the database was not upgraded. Let it be empty or give it a default value.</translation>
    </message>
    <message>
        <source>Kolona %1.%2 već postoji, ali je tipa %3, a pultu treba %4: baza nije dopunjena.</source>
        <translation>The column %1.%2 already exists, but its type is %3, and the desk needs %4: the database was not upgraded.</translation>
    </message>
    <message>
        <source>U tabeli %1 ima ponovljenih vrednosti, pa se indeks %2 ne može napraviti: baza nije dopunjena. (%3)</source>
        <translation>The table %1 holds repeated values, so the index %2 cannot be made: the database was not upgraded. (%3)</translation>
    </message>
    <message>
        <source>kolona %1.%2</source>
        <translation>column %1.%2</translation>
    </message>
    <message>
        <source>tabela %1</source>
        <translation>table %1</translation>
    </message>
    <message>
        <source>indeks %1</source>
        <translation>index %1</translation>
    </message>
    <message>
        <source>početni red tabele %1</source>
        <translation>first row of the table %1</translation>
    </message>
    <message>
        <source>%1 na serveru</source>
        <translation>%1 on the server</translation>
    </message>
    <message>
        <source>karte članova i njihovi podaci (članarina, telefon, e-pošta, napomena)</source>
        <translation>members&apos; cards and their details (membership, phone, e-mail, note)</translation>
    </message>
    <message>
        <source>rokovi vraćanja i produženja</source>
        <translation>due dates and renewals</translation>
    </message>
    <message>
        <source>pravila pozajmice i neradni dani</source>
        <translation>loan rules and closed days</translation>
    </message>
    <message>
        <source>opomene</source>
        <translation>reminders</translation>
    </message>
    <message>
        <source>ko je izdao revers</source>
        <translation>who issued the loan</translation>
    </message>
    <message>
        <source>zaštita brojača na serveru</source>
        <translation>protection of the counter on the server</translation>
    </message>
    <message>
        <source>brža pretraga</source>
        <translation>faster search</translation>
    </message>
    <message>
        <source>Kopija se pravi samo od baze u datoteci.</source>
        <translation>A copy is made only of a database in a file.</translation>
    </message>
    <message>
        <source>Kopija baze ne može da se napravi (%1): %2. Baza nije dopunjena.</source>
        <translation>The copy of the database cannot be made (%1): %2. The database was not upgraded.</translation>
    </message>
    <message>
        <source>potvrde sačuvanih zapisa na serveru</source>
        <translation>the server&apos;s notes of stores made</translation>
    </message>
    <message>
        <source>izmene drugih pultova vidljive odmah</source>
        <translation>other desks&apos; changes shown at once</translation>
    </message>
</context>
<context>
    <name>DetailLink</name>
    <message>
        <source>Zapis kome ovaj pripada je nov i još nije sačuvan: prvo sačuvajte njega.</source>
        <translation>The record this one belongs to is new and not stored yet: store it first.</translation>
    </message>
</context>
<context>
    <name>Engine</name>
    <message>
        <source>Baza podataka je zauzeta: koristi je drugi program. Pokušajte ponovo.</source>
        <translation>The database is busy: another program is using it. Try again.</translation>
    </message>
    <message>
        <source>U tabelu &quot;%1&quot; ne može da se doda nijedan novi zapis: potrošen je njen opseg brojeva (poslednji dati broj je najveći koji postoji).</source>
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
    <message>
        <source>Dobavljač podataka &quot;%1&quot; ne postoji: baza se otvara samo preko dobavljača Microsoft.Jet.OLEDB, Microsoft.ACE.OLEDB ili SQLite.</source>
        <translation>Provider cannot be found: &quot;%1&quot;. The database opens only through the providers Microsoft.Jet.OLEDB, Microsoft.ACE.OLEDB or SQLite.</translation>
    </message>
    <message>
        <source>Niska za vezu ne navodi izvor podataka (Data Source).</source>
        <translation>The connection string names no data source (Data Source).</translation>
    </message>
</context>
<context>
    <name>Import</name>
    <message>
        <source>Datoteka &apos;%1&apos; nije pronađena.</source>
        <translation>Could not find file &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>Datoteka &apos;%1&apos; ne može da se pročita: %2.</source>
        <translation>Could not read the file &apos;%1&apos;: %2.</translation>
    </message>
    <message>
        <source>Datoteka &apos;%1&apos; nije obična datoteka (to je fascikla, FIFO ili uređaj); prebacuje se samo datoteka baze podataka.</source>
        <translation>The file &apos;%1&apos; is not a regular file (a folder, a FIFO or a device); only a database file can be brought over.</translation>
    </message>
    <message>
        <source>Zaglavlje datoteke &apos;%1&apos; je oštećeno: bajt verzije (%2) ne ide uz njen potpis; datoteka je verovatno oštećena.</source>
        <translation>The file &apos;%1&apos; has a damaged header: its version byte (%2) does not go with its signature; the file is probably damaged.</translation>
    </message>
    <message>
        <source>Datoteka &apos;%1&apos; nije Jet ili ACE (Microsoft Access) baza podataka.</source>
        <translation>The file &apos;%1&apos; is not a Jet or ACE (Microsoft Access) database.</translation>
    </message>
    <message>
        <source>Datoteka &apos;%1&apos; je šifrovana; ovaj program ne može da je pročita. Dešifrujte je u programu Microsoft Access i pokušajte ponovo.</source>
        <translation>The file &apos;%1&apos; is encrypted; this program cannot read it. Decrypt it in Microsoft Access and try again.</translation>
    </message>
    <message>
        <source>Nema čitača starih baza podataka (%1); ponovo instalirajte program.</source>
        <translation>The reader of old database files (%1) is missing; reinstall the program.</translation>
    </message>
    <message>
        <source>čitač starih datoteka je poslao podatke bez smisla; datoteka je verovatno oštećena</source>
        <translation>the reader of old files sent data that makes no sense; the file is probably damaged</translation>
    </message>
    <message>
        <source>Datoteka &apos;%1&apos; nije prebačena: %2</source>
        <translation>The file &apos;%1&apos; could not be brought over: %2</translation>
    </message>
    <message>
        <source>Prebacivanje je otkazano; ništa nije upisano.</source>
        <translation>The import was cancelled; nothing was written.</translation>
    </message>
    <message>
        <source>Provera je otkazana.</source>
        <translation>The check was cancelled.</translation>
    </message>
    <message>
        <source>Datoteka &apos;%1&apos; već postoji i ne zamenjuje se. Navedite novu datoteku.</source>
        <translation>The file &apos;%1&apos; already exists; it is not overwritten. Name a new file.</translation>
    </message>
    <message>
        <source>Datoteku &apos;%1&apos; je zamenio drugi program; nije prebačena.</source>
        <translation>The file &apos;%1&apos; was replaced by another program; it was not brought over.</translation>
    </message>
    <message>
        <source>Stara datoteka ne može da se sačuva kao &apos;%1&apos;: %2. Datoteka &apos;%3&apos; je ostala kakva je bila.</source>
        <translation>Could not keep the old file as &apos;%1&apos;: %2. The file &apos;%3&apos; is as it was.</translation>
    </message>
    <message>
        <source>Nova baza ne može da dobije ime &apos;%1&apos;: %2. Datoteka je ostala kakva je bila.</source>
        <translation>Could not give the new database the name &apos;%1&apos;: %2. The file is as it was.</translation>
    </message>
    <message>
        <source>Čitač starih datoteka ne može da se pokrene: %1.</source>
        <translation>Could not start the reader of old files: %1.</translation>
    </message>
    <message>
        <source>čitač starih datoteka nije odgovorio %1 s; datoteka je verovatno oštećena</source>
        <translation>the reader of old files gave no answer for %1 s; the file is probably damaged</translation>
    </message>
    <message>
        <source>čitanje je trajalo duže od %1 s; datoteka je verovatno oštećena</source>
        <translation>reading it took longer than %1 s; the file is probably damaged</translation>
    </message>
    <message>
        <source>čitač starih datoteka se neočekivano zaustavio (%1); datoteka je verovatno oštećena</source>
        <translation>the reader of old files stopped unexpectedly (%1); the file is probably damaged</translation>
    </message>
    <message>
        <source>Čitač starih baza podataka (%1) ne može da se pokrene; ponovo instalirajte program.</source>
        <translation>The reader of old database files (%1) could not be started; reinstall the program.</translation>
    </message>
    <message>
        <source>čitač starih datoteka je stao pre kraja datoteke; datoteka je verovatno oštećena</source>
        <translation>the reader of old files stopped before the end of the file; the file is probably damaged</translation>
    </message>
    <message>
        <source>čitač starih datoteka se neočekivano zaustavio na kraju; datoteka je verovatno oštećena</source>
        <translation>the reader of old files stopped unexpectedly at the end; the file is probably damaged</translation>
    </message>
    <message>
        <source>tabela &quot;%1&quot;</source>
        <translation>table &quot;%1&quot;</translation>
    </message>
    <message>
        <source>%1: %2 od %3 redova koje datoteka broji ne može da se pročita</source>
        <translation>%1: %2 of the %3 rows the file counts could not be read</translation>
    </message>
    <message>
        <source>%1: memo ili OLE vrednosti čije strane ne daju njihovu zapisanu dužinu: %2</source>
        <translation>%1: %2 memo or OLE value(s) whose pages do not add up to their stored length</translation>
    </message>
    <message>
        <source>Nova baza nije prošla proveru celovitosti (%1); ništa nije zadržano.</source>
        <translation>The new database failed the engine&apos;s integrity check (%1); nothing was kept.</translation>
    </message>
    <message>
        <source>Redovi tabele &quot;%1&quot; upućuju na redove tabele &quot;%2&quot; koji ne postoje, iako je stara datoteka tu vezu čuvala; datoteka je verovatno oštećena.</source>
        <translation>Rows of table &quot;%1&quot; name rows of &quot;%2&quot; that do not exist, although the old file enforced that relationship; the file is probably damaged.</translation>
    </message>
    <message>
        <source>Nova baza ne može da dobije ime &apos;%1&apos;: %2.</source>
        <translation>Could not give the new database the name &apos;%1&apos;: %2.</translation>
    </message>
    <message>
        <source>Nova baza ne može da se napravi u fascikli &apos;%1&apos;: %2.</source>
        <translation>Could not create the new database in the folder &apos;%1&apos;: %2.</translation>
    </message>
    <message>
        <source>Redovi tabele &quot;%1&quot; ponavljaju ključ ili ostavljaju kolonu ključa praznom (%2), što ključevi stare datoteke ne dozvoljavaju; datoteka je verovatno oštećena.</source>
        <translation>Rows of table &quot;%1&quot; repeat a key or leave a key column empty (%2), which the old file&apos;s own keys do not allow; the file is probably damaged.</translation>
    </message>
    <message>
        <source>Datoteka &apos;%1&apos; nije prebačena: %2.</source>
        <translation>The file &apos;%1&apos; could not be brought over: %2.</translation>
    </message>
    <message>
        <source>čitač starih datoteka ne počinje navođenjem verzije svog toka; ponovo instalirajte program</source>
        <translation>the reader of old files does not begin by naming the version of its stream; reinstall the program</translation>
    </message>
    <message>
        <source>čitač starih datoteka piše verziju %1 svog toka, a ovaj program čita verziju %2; ponovo instalirajte program</source>
        <translation>the reader of old files speaks version %1 of its stream, this program version %2; reinstall the program</translation>
    </message>
    <message>
        <source> (i još gubitaka: %1)</source>
        <translation> (and %1 more loss(es))</translation>
    </message>
    <message>
        <source>Datoteka &apos;%1&apos; ne može da se pročita cela: %2; ništa nije prebačeno.</source>
        <translation>The file &apos;%1&apos; could not be read whole: %2; nothing was brought over.</translation>
    </message>
    <message>
        <source>Provereno: %1 (%2); ništa nije upisano
</source>
        <translation>Checked:  %1 (%2); nothing was written
</translation>
    </message>
    <message>
        <source>Prebačeno: %1 (%2)
</source>
        <translation>Imported: %1 (%2)
</translation>
    </message>
    <message>
        <source>U:         %1
</source>
        <translation>Into:     %1
</translation>
    </message>
    <message>
        <source>Original je sačuvan kao %1
</source>
        <translation>The original is kept as %1
</translation>
    </message>
    <message>
        <source>Tekst je pročitan u kodnoj strani %1
</source>
        <translation>Text read in code page %1
</translation>
    </message>
    <message>
        <source>Datoteka ima lozinku baze; ona ništa ne šifruje, i datoteka je pročitana bez nje.
</source>
        <translation>The file has a database password; it encrypts nothing, and the file was read without it.
</translation>
    </message>
    <message>
        <source>
GUBICI (prihvaćeni: prebačeno je ono što je moglo da se pročita):
</source>
        <translation>
LOSSES (accepted: what could be read was brought over):
</translation>
    </message>
    <message>
        <source>
GUBICI (zbog njih prebacivanje ne uspeva ako se ne prihvate):
</source>
        <translation>
LOSSES (an import fails on them unless they are accepted):
</translation>
    </message>
    <message>
        <source>Tabela</source>
        <translation>Table</translation>
    </message>
    <message>
        <source>U datoteci</source>
        <translation>In file</translation>
    </message>
    <message>
        <source>Pročitano</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>Upisano</source>
        <translation>Written</translation>
    </message>
    <message>
        <source>Izmenjeno</source>
        <translation>Changed</translation>
    </message>
    <message>
        <source>Bez veze</source>
        <translation>Orphans</translation>
    </message>
    <message>
        <source>  %1: automatski broj %2, sledeći novi red dobija %3</source>
        <translation>  %1: autonumber %2, the next new row gets %3</translation>
    </message>
    <message>
        <source>
Ključevi, indeksi i strani ključevi:
</source>
        <translation>
Keys, indexes and foreign keys:
</translation>
    </message>
    <message>
        <source>tekstovi duži nego što je moglo da se pročita, zadržani skraćeni</source>
        <translation>text values longer than could be read, kept cut</translation>
    </message>
    <message>
        <source>datumi izvan godina 100 do 9999, ostavljeni prazni</source>
        <translation>dates outside the years 100 to 9999, left empty</translation>
    </message>
    <message>
        <source>tekstovi koji ne važe u kodnoj strani, zadržani sa znakovima zamene</source>
        <translation>text values not valid in the code page, kept with replacement marks</translation>
    </message>
    <message>
        <source>iznosi sa više od 15 cifara, zadržani kao najbliži broj</source>
        <translation>amounts of more than 15 digits, kept as the nearest number</translation>
    </message>
    <message>
        <source>vrednosti tipa koji ne može da se prebaci, ostavljene prazne</source>
        <translation>values of a type that cannot be brought over, left empty</translation>
    </message>
    <message>
        <source>znakovi koji nisu mogli da se predstave, zadržani kao U+FFFD</source>
        <translation>characters that could not be represented, kept as U+FFFD</translation>
    </message>
    <message>
        <source>
Izmenjene vrednosti:
</source>
        <translation>
Values changed:
</translation>
    </message>
    <message>
        <source>  %1: redovi koji upućuju na nepostojeći red, zadržani kakvi su bili: %2</source>
        <translation>  %1: rows naming a row that does not exist, kept as they were: %2</translation>
    </message>
    <message>
        <source>
Redovi koji krše vezu koju stara datoteka nije čuvala:
</source>
        <translation>
Rows breaking a relationship the old file did not enforce:
</translation>
    </message>
    <message>
        <source>
Upiti prebačeni kao pogledi: %1
</source>
        <translation>
Queries brought over as views: %1
</translation>
    </message>
    <message>
        <source>
Nije prebačeno:
</source>
        <translation>
Not brought over:
</translation>
    </message>
    <message>
        <source>primarni ključ (%1)</source>
        <translation>primary key (%1)</translation>
    </message>
    <message>
        <source>%1indeks &quot;%2&quot; (%3)</source>
        <translation>%1index &quot;%2&quot; (%3)</translation>
    </message>
    <message>
        <source>jedinstveni </source>
        <translation>unique </translation>
    </message>
    <message>
        <source>strani ključ (%1) na %2 (%3)%4</source>
        <translation>foreign key (%1) to %2 (%3)%4</translation>
    </message>
    <message>
        <source>, brisanje se prenosi</source>
        <translation>, deletes cascading</translation>
    </message>
    <message>
        <source>bez stranog ključa (%1) na %2 (%3): stara datoteka ga nije čuvala</source>
        <translation>no foreign key (%1) to %2 (%3): the old file did not enforce it</translation>
    </message>
    <message>
        <source>kolona &quot;%1&quot; tabele &quot;%2&quot; (tip %3): njene vrednosti se ne prebacuju</source>
        <translation>column &quot;%1&quot; of table &quot;%2&quot; (type %3): its values are not brought over</translation>
    </message>
    <message>
        <source>indeks &quot;%1&quot; tabele &quot;%2&quot;: na koloni koja se ne prebacuje</source>
        <translation>index &quot;%1&quot; of table &quot;%2&quot;: on a column that is not brought over</translation>
    </message>
    <message>
        <source>veza &quot;%1&quot; između &quot;%2&quot; i &quot;%3&quot;: njene tabele ili kolone se ne prebacuju</source>
        <translation>relationship &quot;%1&quot; between &quot;%2&quot; and &quot;%3&quot;: its tables or columns are not brought over</translation>
    </message>
    <message>
        <source>upit &quot;%1&quot; (select)</source>
        <translation>query &quot;%1&quot; (select)</translation>
    </message>
    <message>
        <source>: tabela ima njegovo ime; nije prebačen</source>
        <translation>: a table has its name; not brought over</translation>
    </message>
    <message>
        <source>: njegov SQL se ovde ne prima (%1); nije prebačen</source>
        <translation>: its SQL is not taken here (%1); not brought over</translation>
    </message>
</context>
<context>
    <name>LettersTexts</name>
    <message>
        <source>prva</source>
        <translation>first</translation>
    </message>
    <message>
        <source>druga</source>
        <translation>second</translation>
    </message>
    <message>
        <source>treća</source>
        <translation>third</translation>
    </message>
    <message>
        <source>četvrta</source>
        <translation>fourth</translation>
    </message>
    <message>
        <source>peta</source>
        <translation>fifth</translation>
    </message>
    <message>
        <source>Datum: %1</source>
        <translation>Date: %1</translation>
    </message>
    <message>
        <source>Broj članske karte: %1</source>
        <translation>Membership card number: %1</translation>
    </message>
    <message>
        <source>OPOMENA (%1 opomena)</source>
        <translation>REMINDER (%1 reminder)</translation>
    </message>
    <message>
        <source>Poštovani/a %1,</source>
        <translation>Dear %1,</translation>
    </message>
    <message>
        <source>prema našoj evidenciji niste vratili sledeće knjige, kojima je rok vraćanja istekao:</source>
        <translation>according to our records you have not returned the following books, whose due date has passed:</translation>
    </message>
    <message>
        <source>Naslov</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Šifra</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Rok vraćanja</source>
        <translation>Due date</translation>
    </message>
    <message>
        <source>Dana kašnjenja</source>
        <translation>Days late</translation>
    </message>
    <message>
        <source>Molimo Vas da knjige vratite što pre. Ako ste ih vratili u međuvremenu, smatrajte ovu opomenu bespredmetnom.</source>
        <translation>Please return the books as soon as possible. If you have returned them in the meantime, please disregard this reminder.</translation>
    </message>
    <message>
        <source>S poštovanjem,</source>
        <translation>Yours sincerely,</translation>
    </message>
    <message>
        <source>Nema zakasnelih knjiga za opomenu: nijedna opomena nije napisana.</source>
        <translation>There are no overdue books to remind of: no reminder was written.</translation>
    </message>
    <message>
        <source>Fascikla %1 ne postoji.</source>
        <translation>The folder %1 does not exist.</translation>
    </message>
    <message>
        <source>Nema zakasnelih knjiga za opomenu: nijedna opomena nije odštampana.</source>
        <translation>There are no overdue books to remind of: no reminder was printed.</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>&amp;Da</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>&amp;Ne</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>U redu</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Otkaži</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>OldDatabase</name>
    <message>
        <source>Baza %1 nije prebačena u novi oblik: deo podataka u njoj ne može da se pročita (datoteka je verovatno oštećena). Datoteka %1 je ostala kakva je bila i ništa novo nije sačuvano.
Nije pročitano:</source>
        <translation>The database %1 was not brought over to the new form: part of its data cannot be read (the file is probably damaged). The file %1 is left as it was and nothing new was saved.
Not read:</translation>
    </message>
    <message>
        <source>
  ... (još %1)</source>
        <translation>
  ... (%1 more)</translation>
    </message>
    <message>
        <source>
Ono što može da se pročita prebacuje alat: projekat-db import --accept-losses %1 NOVA.mdb</source>
        <translation>
What can be read is brought over by the tool: projekat-db import --accept-losses %1 NOVA.mdb</translation>
    </message>
    <message>
        <source>Drugi program upravo prebacuje bazu %1 u novi oblik.
Sačekajte da završi...</source>
        <translation>Another program is bringing the database %1 over to the new form.
Wait until it finishes...</translation>
    </message>
    <message>
        <source>Baza %1 je prebačena u novi oblik (tabela: %2, redova: %3).</source>
        <translation>The database %1 was brought over to the new form (tables: %2, rows: %3).</translation>
    </message>
    <message>
        <source> Vrednosti koje nisu mogle ostati iste: %1.</source>
        <translation> Values that could not stay the same: %1.</translation>
    </message>
    <message>
        <source> Redova koji upućuju na nepostojeći red: %1 (preneti su kakvi su bili).</source>
        <translation> Rows that name a row that does not exist: %1 (brought over as they were).</translation>
    </message>
    <message>
        <source>
Original je sačuvan kao %1.</source>
        <translation>
The original is kept as %1.</translation>
    </message>
    <message>
        <source>
Izveštaj je u datoteci %1.</source>
        <translation>
The report is in the file %1.</translation>
    </message>
    <message>
        <source>Prebacivanje baze %1 u novi oblik...</source>
        <translation>Bringing the database %1 over to the new form...</translation>
    </message>
    <message>
        <source>Prekidanje...</source>
        <translation>Stopping...</translation>
    </message>
    <message>
        <source>Prebacivanje baze %1 u novi oblik: tabela %2...</source>
        <translation>Bringing the database %1 over to the new form: table %2...</translation>
    </message>
    <message>
        <source>Provera nove baze %1...</source>
        <translation>Checking the new database %1...</translation>
    </message>
    <message>
        <source>Prebacivanje baze je prekinuto; datoteka %1 je ostala kakva je bila.</source>
        <translation>Bringing the database over was stopped; the file %1 is as it was.</translation>
    </message>
    <message>
        <source>Greška prilikom prebacivanja baze u novi oblik; datoteka %1 je ostala kakva je bila. Poruka sistema: %2</source>
        <translation>Error while bringing the database over to the new form; the file %1 is as it was. System message: %2</translation>
    </message>
    <message>
        <source>Datoteka %1 je stara Access baza (%2), koju ovaj program ne može da otvori.
Da li da je prebacim u novi oblik? Original ostaje sačuvan kao %3.</source>
        <translation>The file %1 is an old Access database (%2), which this program cannot open.
Shall I bring it over to the new form? The original is kept as %3.</translation>
    </message>
</context>
<context>
    <name>OverdueTexts</name>
    <message>
        <source>Član</source>
        <translation>Member</translation>
    </message>
    <message>
        <source>Karta</source>
        <translation>Card</translation>
    </message>
    <message>
        <source>Telefon</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>E-pošta</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Adresa</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Naslov</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Šifra</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Rok</source>
        <translation>Due</translation>
    </message>
    <message>
        <source>Dana kašnjenja</source>
        <translation>Days late</translation>
    </message>
    <message>
        <source>Opomena poslato</source>
        <translation>Reminder sent</translation>
    </message>
    <message>
        <source>Ova baza nema rokove vraćanja: pult je još nije dopunio svojim podacima (%1), pa nema ni zakasnelih knjiga. Otvorite je jednom u prozoru „Pult“ ili pokrenite „projekat-db upgrade“.</source>
        <translation>This database has no due dates: the desk has not yet added its data to it (%1), so there are no overdue books either. Open it once in the “Desk” window or run “projekat-db upgrade”.</translation>
    </message>
</context>
<context>
    <name>OverdueWindow</name>
    <message>
        <source>Zakašnjenja</source>
        <translation>Overdue books</translation>
    </message>
    <message>
        <source>Kasni &amp;najmanje:</source>
        <translation>Late at &amp;least:</translation>
    </message>
    <message>
        <source> dana</source>
        <translation> days</translation>
    </message>
    <message>
        <source>&amp;Traži:</source>
        <translation>&amp;Search:</translation>
    </message>
    <message>
        <source>član, karta, telefon, naslov, šifra…</source>
        <translation>member, card, phone, title, code…</translation>
    </message>
    <message>
        <source>&amp;Opomene…</source>
        <translation>&amp;Reminders…</translation>
    </message>
    <message>
        <source>&amp;Izvoz u CSV…</source>
        <translation>E&amp;xport to CSV…</translation>
    </message>
    <message>
        <source>&amp;Zatvori</source>
        <translation>&amp;Close</translation>
    </message>
</context>
<context>
    <name>PrintingTexts</name>
    <message>
        <source>Nova strana se ne može započeti: štampa nije uspela.</source>
        <translation>A new page cannot be started: printing failed.</translation>
    </message>
    <message>
        <source>Štampač nije prihvatio posao: ništa nije odštampano.</source>
        <translation>The printer did not accept the job: nothing was printed.</translation>
    </message>
    <message>
        <source>Štampa nije završena: štampač je prijavio grešku.</source>
        <translation>Printing did not finish: the printer reported an error.</translation>
    </message>
    <message>
        <source>%1 već postoji; izaberite drugo ime (na primer s današnjim datumom).</source>
        <translation>%1 already exists; choose another name (for example with today&apos;s date).</translation>
    </message>
    <message>
        <source>fascikla %1 ne postoji</source>
        <translation>the folder %1 does not exist</translation>
    </message>
    <message>
        <source>%1 nije fascikla</source>
        <translation>%1 is not a folder</translation>
    </message>
    <message>
        <source>PDF se ne može napisati u %1: %2.</source>
        <translation>The PDF cannot be written to %1: %2.</translation>
    </message>
    <message>
        <source>PDF se ne može napisati u %1.</source>
        <translation>The PDF cannot be written to %1.</translation>
    </message>
</context>
<context>
    <name>RecordWriter</name>
    <message>
        <source>Zapis je promenio drugi korisnik otkako je pročitan. Zatvorite i otvorite tabele da vidite sadašnje vrednosti.</source>
        <translation>The record was changed by another user since it was read. Close and open the tables to see the current values.</translation>
    </message>
    <message>
        <source>Zapis je obrisao drugi korisnik.</source>
        <translation>The record was deleted by another user.</translation>
    </message>
    <message>
        <source>Sačuvani zapis nije mogao ponovo da se pročita.</source>
        <translation>The stored record could not be read back.</translation>
    </message>
    <message>
        <source>Veza sa serverom baze podataka je prekinuta pre nego što je izmena izvršena, pa ništa nije promenjeno. Ovde se ništa ne gubi: sačuvajte zapis ponovo.</source>
        <translation>The connection to the database server was lost before the change was made, so nothing was changed. Nothing is lost here: store the record again.</translation>
    </message>
    <message>
        <source>Zapis ne može da se obriše: na njega se pozivaju drugi zapisi (%1).</source>
        <translation>The record cannot be deleted: other records refer to it (%1).</translation>
    </message>
    <message>
        <source>Zapis se poziva na zapis koji ne postoji (%1).</source>
        <translation>The record refers to a record that does not exist (%1).</translation>
    </message>
    <message>
        <source>Tabela &quot;%1&quot; nema primarni ključ, pa se u njoj zapisi ne mogu ni sačuvati ni menjati.</source>
        <translation>The table &quot;%1&quot; has no primary key, so records cannot be stored in it or changed.</translation>
    </message>
</context>
<context>
    <name>RulesTexts</name>
    <message>
        <source>Rok pozajmice mora biti od 1 do 365 dana.</source>
        <translation>The loan period must be from 1 to 365 days.</translation>
    </message>
    <message>
        <source>Najviše knjiga mora biti od 1 do 1000.</source>
        <translation>The most books must be from 1 to 1000.</translation>
    </message>
    <message>
        <source>Najviše produženja mora biti od 0 do 100.</source>
        <translation>The most renewals must be from 0 to 100.</translation>
    </message>
    <message>
        <source>Članarina mora trajati od 1 do 120 meseci.</source>
        <translation>A membership must last from 1 to 120 months.</translation>
    </message>
    <message>
        <source>Bar jedan dan u nedelji mora biti radni.</source>
        <translation>At least one day of the week must be a working day.</translation>
    </message>
</context>
<context>
    <name>ScanKeeper</name>
    <message>
        <source>Čeka na red posle odgovora: %1</source>
        <translation>Waiting in line after the answer: %1</translation>
    </message>
</context>
<context>
    <name>Server</name>
    <message>
        <source>Veza sa serverom baze podataka je prekinuta (%1). Ovde se ništa ne gubi: sledeći korak se ponovo povezuje; tada ponovo sačuvajte zapis.</source>
        <translation>The connection to the database server was lost (%1). Nothing is lost here: the next step connects again; store the record again then.</translation>
    </message>
    <message>
        <source>bez navedenog razloga</source>
        <translation>no reason given</translation>
    </message>
    <message>
        <source>Tabela je potrošila svoj opseg brojeva za nove zapise (%1).</source>
        <translation>The table has used up its range of numbers for new records (%1).</translation>
    </message>
    <message>
        <source>Broj %1 ne ostavlja mesta za nove zapise posle sebe, pa je odbijen: unesite manji, ili nijedan za sledeći slobodan.</source>
        <translation>The ID %1 leaves no room for new records after it, so it is refused: give a smaller one, or none for the next free one.</translation>
    </message>
    <message>
        <source>Server baze podataka nije odgovorio na vreme, pa je čekanje prekinuto. Ovde se ništa ne gubi: sledeći korak se ponovo povezuje; tada ponovo sačuvajte zapis.</source>
        <translation>The database server did not answer in time, and the wait was given up. Nothing is lost here: the next step connects again; store the record again then.</translation>
    </message>
    <message>
        <source>Veza sa serverom baze podataka je prekinuta (%1) pre nego što je server javio da li je zapis sačuvan. Zatvorite i otvorite tabele da vidite da li je zapis tu pre nego što ga ponovo sačuvate.</source>
        <translation>The connection to the database server was lost (%1) before it told whether the record was stored. Close and open the tables to see whether it is there before storing it again.</translation>
    </message>
    <message>
        <source>Zapis je sačuvan, ali je odgovor servera izgubljen (%1).</source>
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
    <message>
        <source>Povezivanje sa serverom baze podataka (%1) je prekinuto jer ste odustali od čekanja. Ništa nije otvoreno: pokušajte ponovo kada veza proradi.</source>
        <translation>Connecting to the database server (%1) was stopped because you gave up waiting. Nothing was opened: try again once the link works.</translation>
    </message>
    <message>
        <source>Veza sa serverom baze podataka nije uspostavljena (%1): server se nije javio za %2 s.</source>
        <translation>Could not connect to the database server (%1): the server did not answer within %2 s.</translation>
    </message>
    <message>
        <source>server nije odgovorio na vreme</source>
        <translation>the server did not answer in time</translation>
    </message>
    <message>
        <source>Veza sa serverom baze podataka je prekinuta (%1) pre nego što je zapis sačuvan, pa ništa nije promenjeno. Ovde se ništa ne gubi: sačuvajte zapis ponovo.</source>
        <translation>The connection to the database server was lost (%1) before the record was stored, so nothing was changed. Nothing is lost here: store the record again.</translation>
    </message>
    <message>
        <source>Server baze podataka ne može da se koristi: njegova klijentska biblioteka ne može da se učita (%1). Instalirajte klijentsku biblioteku PostgreSQL-a (Debian paket libpq5).</source>
        <translation>A database server cannot be used: its client library cannot be loaded (%1). Install the PostgreSQL client library (Debian package libpq5).</translation>
    </message>
    <message>
        <source>Tekst u %1.%2 sadrži znak NUL, koji server baze podataka ne može da sačuva: ništa nije kopirano. Prvo ga uklonite u datoteci.</source>
        <translation>A text in %1.%2 holds a NUL character, which the database server cannot store: nothing was copied. Remove it in the file first.</translation>
    </message>
    <message>
        <source>%1 nema funkciju %2</source>
        <translation>%1 has no function %2</translation>
    </message>
    <message>
        <source>Server nije primio redove kopije.</source>
        <translation>The server did not take the rows of a copy.</translation>
    </message>
</context>
<context>
    <name>ServerWait</name>
    <message>
        <source>Čekam odgovor servera baze podataka...</source>
        <translation>Waiting for the database server...</translation>
    </message>
    <message>
        <source>Odustani</source>
        <translation>Give up</translation>
    </message>
</context>
<context>
    <name>SlipTexts</name>
    <message>
        <source>Podešavanje se ne može zapisati u %1.</source>
        <translation>The setting cannot be written to %1.</translation>
    </message>
    <message>
        <source>Revers %1 ne postoji.</source>
        <translation>The loan %1 does not exist.</translation>
    </message>
    <message>
        <source>POTVRDA O POZAJMICI</source>
        <translation>LOAN SLIP</translation>
    </message>
    <message>
        <source>Član: %1</source>
        <translation>Member: %1</translation>
    </message>
    <message>
        <source>Karta: %1</source>
        <translation>Card: %1</translation>
    </message>
    <message>
        <source>Datum: %1</source>
        <translation>Date: %1</translation>
    </message>
    <message>
        <source>Šifra: %1</source>
        <translation>Code: %1</translation>
    </message>
    <message>
        <source>Vratiti do: %1</source>
        <translation>Return by: %1</translation>
    </message>
    <message>
        <source>Ukupno knjiga: %1</source>
        <translation>Books in all: %1</translation>
    </message>
    <message>
        <source>Štampač ne prima papir %1.</source>
        <translation>The printer does not take the paper %1.</translation>
    </message>
</context>
<context>
    <name>StatisticsTexts</name>
    <message>
        <source>januar</source>
        <translation>January</translation>
    </message>
    <message>
        <source>februar</source>
        <translation>February</translation>
    </message>
    <message>
        <source>mart</source>
        <translation>March</translation>
    </message>
    <message>
        <source>april</source>
        <translation>April</translation>
    </message>
    <message>
        <source>maj</source>
        <translation>May</translation>
    </message>
    <message>
        <source>jun</source>
        <translation>June</translation>
    </message>
    <message>
        <source>jul</source>
        <translation>July</translation>
    </message>
    <message>
        <source>avgust</source>
        <translation>August</translation>
    </message>
    <message>
        <source>septembar</source>
        <translation>September</translation>
    </message>
    <message>
        <source>oktobar</source>
        <translation>October</translation>
    </message>
    <message>
        <source>novembar</source>
        <translation>November</translation>
    </message>
    <message>
        <source>decembar</source>
        <translation>December</translation>
    </message>
    <message>
        <source>Pozajmice po mesecima %1.</source>
        <translation>Loans by month %1</translation>
    </message>
    <message>
        <source>Reversa</source>
        <translation>Loans</translation>
    </message>
    <message>
        <source>Knjiga</source>
        <translation>Books</translation>
    </message>
    <message>
        <source>Najčitaniji naslovi %1</source>
        <translation>Most read titles %1</translation>
    </message>
    <message>
        <source>Šifra</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Puta</source>
        <translation>Times</translation>
    </message>
    <message>
        <source>Najmanje čitani naslovi %1</source>
        <translation>Least read titles %1</translation>
    </message>
    <message>
        <source>Aktivni članovi %1</source>
        <translation>Active members %1</translation>
    </message>
    <message>
        <source>Zakasnele knjige</source>
        <translation>Overdue books</translation>
    </message>
    <message>
        <source>Primeraka</source>
        <translation>Copies</translation>
    </message>
    <message>
        <source>1–7 dana</source>
        <translation>1–7 days</translation>
    </message>
    <message>
        <source>8–30 dana</source>
        <translation>8–30 days</translation>
    </message>
    <message>
        <source>preko 30 dana</source>
        <translation>over 30 days</translation>
    </message>
</context>
<context>
    <name>StatisticsWindow</name>
    <message>
        <source>Statistika</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>&amp;Godina:</source>
        <translation>&amp;Year:</translation>
    </message>
    <message>
        <source>Period &amp;od:</source>
        <translation>Period &amp;from:</translation>
    </message>
    <message>
        <source>dd.MM.yyyy.</source>
        <translation>dd.MM.yyyy.</translation>
    </message>
    <message>
        <source>&amp;do:</source>
        <translation>&amp;to:</translation>
    </message>
    <message>
        <source>Pozajmice po mesecima</source>
        <translation>Loans by month</translation>
    </message>
    <message>
        <source>Naslovi</source>
        <translation>Titles</translation>
    </message>
    <message>
        <source>Najčitaniji</source>
        <translation>Most read</translation>
    </message>
    <message>
        <source>Najmanje čitani</source>
        <translation>Least read</translation>
    </message>
    <message>
        <source>Članovi i zakašnjenja</source>
        <translation>Members and overdue books</translation>
    </message>
    <message>
        <source>Aktivni članovi u periodu:</source>
        <translation>Active members in the period:</translation>
    </message>
    <message>
        <source>Kasni 1–7 dana:</source>
        <translation>Late 1–7 days:</translation>
    </message>
    <message>
        <source>Kasni 8–30 dana:</source>
        <translation>Late 8–30 days:</translation>
    </message>
    <message>
        <source>Kasni preko 30 dana:</source>
        <translation>Late over 30 days:</translation>
    </message>
    <message>
        <source>&amp;Izvoz u CSV…</source>
        <translation>E&amp;xport to CSV…</translation>
    </message>
    <message>
        <source>&amp;Zatvori</source>
        <translation>&amp;Close</translation>
    </message>
</context>
<context>
    <name>TClanForm</name>
    <message>
        <source>&amp;Sačuvaj</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>&amp;Odustani</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Novi član</source>
        <translation>New member</translation>
    </message>
    <message>
        <source>Član: %1</source>
        <translation>Member: %1</translation>
    </message>
    <message>
        <source>Upišite ime ili prezime člana.</source>
        <translation>Type the member&apos;s first or last name.</translation>
    </message>
    <message>
        <source>Član</source>
        <translation>Member</translation>
    </message>
    <message>
        <source>&amp;Ime:</source>
        <translation>&amp;First name:</translation>
    </message>
    <message>
        <source>&amp;Prezime:</source>
        <translation>&amp;Last name:</translation>
    </message>
    <message>
        <source>&amp;Adresa:</source>
        <translation>&amp;Address:</translation>
    </message>
    <message>
        <source>&amp;Telefon:</source>
        <translation>&amp;Phone:</translation>
    </message>
    <message>
        <source>&amp;E-pošta:</source>
        <translation>&amp;E-mail:</translation>
    </message>
    <message>
        <source>&amp;Karta:</source>
        <translation>Car&amp;d:</translation>
    </message>
    <message>
        <source>skenirajte ili upišite broj karte</source>
        <translation>scan or type the card number</translation>
    </message>
    <message>
        <source>Članarina &amp;do:</source>
        <translation>Membership &amp;until:</translation>
    </message>
    <message>
        <source>dd.MM.yyyy.</source>
        <translation>dd.MM.yyyy.</translation>
    </message>
    <message>
        <source>bez datuma</source>
        <translation>no date</translation>
    </message>
    <message>
        <source>&amp;Blokiran</source>
        <translation>&amp;Blocked</translation>
    </message>
    <message>
        <source>&amp;Napomena:</source>
        <translation>&amp;Note:</translation>
    </message>
</context>
<context>
    <name>TPravila</name>
    <message>
        <source>&amp;Sačuvaj</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>Od&amp;ustani</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Pravila</source>
        <translation>Rules</translation>
    </message>
    <message>
        <source>&amp;Rok pozajmice (dana):</source>
        <translation>&amp;Loan period (days):</translation>
    </message>
    <message>
        <source>Najviše &amp;knjiga kod člana:</source>
        <translation>Most &amp;books per member:</translation>
    </message>
    <message>
        <source>Najviše &amp;produženja:</source>
        <translation>Most &amp;renewals:</translation>
    </message>
    <message>
        <source>Članarina &amp;traje (meseci):</source>
        <translation>Membership las&amp;ts (months):</translation>
    </message>
    <message>
        <source>Naziv &amp;biblioteke:</source>
        <translation>Library &amp;name:</translation>
    </message>
    <message>
        <source>&amp;Adresa biblioteke:</source>
        <translation>Library a&amp;ddress:</translation>
    </message>
    <message>
        <source>Neradni dani u nedelji</source>
        <translation>Closed days of the week</translation>
    </message>
    <message>
        <source>pon</source>
        <translation>Mon</translation>
    </message>
    <message>
        <source>uto</source>
        <translation>Tue</translation>
    </message>
    <message>
        <source>sre</source>
        <translation>Wed</translation>
    </message>
    <message>
        <source>čet</source>
        <translation>Thu</translation>
    </message>
    <message>
        <source>pet</source>
        <translation>Fri</translation>
    </message>
    <message>
        <source>sub</source>
        <translation>Sat</translation>
    </message>
    <message>
        <source>ned</source>
        <translation>Sun</translation>
    </message>
    <message>
        <source>Istekla članarina &amp;odbija izdavanje (inače pita)</source>
        <translation>An &amp;expired membership refuses the loan (otherwise asks)</translation>
    </message>
    <message>
        <source>Dostignuta &amp;granica odbija izdavanje (inače pita)</source>
        <translation>Reaching the li&amp;mit refuses the loan (otherwise asks)</translation>
    </message>
    <message>
        <source>Knjige koje &amp;kasne se ne produžuju</source>
        <translation>&amp;Overdue books are not renewed</translation>
    </message>
    <message>
        <source>Neradni datumi:</source>
        <translation>Closed dates:</translation>
    </message>
    <message>
        <source>Datum</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Opis</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>dd.MM.yyyy.</source>
        <translation>dd.MM.yyyy.</translation>
    </message>
    <message>
        <source>opis (npr. Božić)</source>
        <translation>description (e.g. Christmas)</translation>
    </message>
    <message>
        <source>&amp;Dodaj</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>&amp;Ukloni</source>
        <translation>Remo&amp;ve</translation>
    </message>
</context>
<context>
    <name>TPult</name>
    <message>
        <source>Baza na serveru (%1) još nema podatke koje pult koristi (karte članova, rokove, pravila). Korisnik pulta ne sme da menja tabele: vlasnik baze treba jednom da pokrene

projekat-db upgrade &quot;veza do baze&quot;

Pult se do tada ne otvara; ostali prozori rade kao i do sada.</source>
        <translation>The database on the server (%1) does not yet have the data the desk uses (members&apos; cards, due dates, rules). A desk user may not change the tables: the database owner runs once

projekat-db upgrade &quot;connection to the database&quot;

Until then the desk does not open; the other windows work as before.</translation>
    </message>
    <message>
        <source>Baza je dopunjena za pult; kopija pre dopune: %1</source>
        <translation>The database was upgraded for the desk; the copy from before the upgrade: %1</translation>
    </message>
    <message>
        <source>Nema člana sa kartom ili imenom „%1“.</source>
        <translation>No member has the card or name “%1”.</translation>
    </message>
    <message>
        <source>Član: %1. Skenirajte knjige; Esc završava posetu.</source>
        <translation>Member: %1. Scan the books; Esc ends the visit.</translation>
    </message>
    <message>
        <source>Član je blokiran: %1</source>
        <translation>The member is blocked: %1</translation>
    </message>
    <message>
        <source>Šifra knjige:</source>
        <translation>Book code:</translation>
    </message>
    <message>
        <source>Karta ili ime člana:</source>
        <translation>Member&apos;s card or name:</translation>
    </message>
    <message>
        <source>skenirajte knjigu koja se izdaje</source>
        <translation>scan the book being issued</translation>
    </message>
    <message>
        <source>skenirajte kartu ili kucajte ime</source>
        <translation>scan the card or type the name</translation>
    </message>
    <message>
        <source>%1 (istekla)</source>
        <translation>%1 (expired)</translation>
    </message>
    <message>
        <source>BLOKIRAN: %1</source>
        <translation>BLOCKED: %1</translation>
    </message>
    <message>
        <source>%1 dana</source>
        <translation>%1 days</translation>
    </message>
    <message>
        <source>

Izdati „%1“ ipak?</source>
        <translation>

Issue “%1” anyway?</translation>
    </message>
    <message>
        <source>Nije izdata: „%1“.</source>
        <translation>Not issued: “%1”.</translation>
    </message>
    <message>
        <source>Vraćena od člana %1: „%2“.</source>
        <translation>Returned from the member %1: “%2”.</translation>
    </message>
    <message>
        <source>Izdata: „%1“ (%2), rok %3</source>
        <translation>Issued: “%1” (%2), due %3</translation>
    </message>
    <message>
        <source>Kraj posete: %1, izdato knjiga: %2.</source>
        <translation>End of the visit: %1, books issued: %2.</translation>
    </message>
    <message>
        <source>Vraćena: „%1“ (%2) — član %3, izdata %4</source>
        <translation>Returned: “%1” (%2) — member %3, issued %4</translation>
    </message>
    <message>
        <source>(nepoznat)</source>
        <translation>(unknown)</translation>
    </message>
    <message>
        <source>, kasni %1 dana.</source>
        <translation>, %1 days late.</translation>
    </message>
    <message>
        <source>Nema vraćanja koje bi se poništilo.</source>
        <translation>There is no return to undo.</translation>
    </message>
    <message>
        <source>Poništeno vraćanje: „%1“ je ponovo kod člana %2.</source>
        <translation>Return undone: “%1” is with the member %2 again.</translation>
    </message>
    <message>
        <source>Produženje: prvo otvorite člana.</source>
        <translation>Renewal: open the member first.</translation>
    </message>
    <message>
        <source>Član nema knjiga za produženje.</source>
        <translation>The member has no books to renew.</translation>
    </message>
    <message>
        <source>Produžena: „%1“, novi rok %2</source>
        <translation>Renewed: “%1”, new due date %2</translation>
    </message>
    <message>
        <source>Nije produžena: „%1“ — %2.</source>
        <translation>Not renewed: “%1” — %2.</translation>
    </message>
    <message>
        <source>Rok: prvo izaberite knjigu člana (strelice gore i dole).</source>
        <translation>Due date: first choose a book of the member (up and down arrows).</translation>
    </message>
    <message>
        <source>Rok za „%1“ promenjen na %2</source>
        <translation>The due date of “%1” changed to %2</translation>
    </message>
    <message>
        <source>Baza (*.mdb)</source>
        <translation>Database (*.mdb)</translation>
    </message>
    <message>
        <source>Rezervna kopija: %1</source>
        <translation>Backup: %1</translation>
    </message>
    <message>
        <source>Potvrda: nema reversa (izdajte knjige ili izaberite zaduženje člana).</source>
        <translation>Slip: there is no loan (issue books or choose one of the member&apos;s loans).</translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation>PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Potvrda za revers %1.</source>
        <translation>Slip for the loan %1.</translation>
    </message>
    <message>
        <source>Pult koristi podatke koje baza %1 još nema. Dodaju se:
- %2

Da li da se baza dopuni? Pre toga se pravi kopija baze, %3, pored nje. Revers i ostali prozori rade i dalje kao do sada.</source>
        <translation>The desk uses data that the database %1 does not have yet. To be added:
- %2

Shall the database be upgraded? First a copy of the database, %3, is made beside it. The loans and the other windows go on working as before.</translation>
    </message>
    <message>
        <source>Dodaje se:
%1</source>
        <translation>To be added:
%1</translation>
    </message>
    <message>
        <source>Potvrda za revers %1 u PDF: %2</source>
        <translation>Slip for the loan %1 as PDF: %2</translation>
    </message>
    <message>
        <source>Pult</source>
        <translation>Desk</translation>
    </message>
    <message>
        <source>&amp;Izdavanje</source>
        <translation>&amp;Issue</translation>
    </message>
    <message>
        <source>Član</source>
        <translation>Member</translation>
    </message>
    <message>
        <source>Ime:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Adresa:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>Karta:</source>
        <translation>Card:</translation>
    </message>
    <message>
        <source>Članarina do:</source>
        <translation>Membership until:</translation>
    </message>
    <message>
        <source>Napomena:</source>
        <translation>Note:</translation>
    </message>
    <message>
        <source>Šifra</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Naslov</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Izdato</source>
        <translation>Issued</translation>
    </message>
    <message>
        <source>Rok</source>
        <translation>Due</translation>
    </message>
    <message>
        <source>Kasni</source>
        <translation>Late</translation>
    </message>
    <message>
        <source>Produženja</source>
        <translation>Renewals</translation>
    </message>
    <message>
        <source>Izdao</source>
        <translation>Issued by</translation>
    </message>
    <message>
        <source>Novi član (F4)</source>
        <translation>New member (F4)</translation>
    </message>
    <message>
        <source>Izmeni člana</source>
        <translation>Change member</translation>
    </message>
    <message>
        <source>Produži (F5)</source>
        <translation>Renew (F5)</translation>
    </message>
    <message>
        <source>Rok… (Ctrl+D)</source>
        <translation>Due date… (Ctrl+D)</translation>
    </message>
    <message>
        <source>Kraj posete (Esc, F12)</source>
        <translation>End of visit (Esc, F12)</translation>
    </message>
    <message>
        <source>Pravila…</source>
        <translation>Rules…</translation>
    </message>
    <message>
        <source>&amp;Vraćanje</source>
        <translation>&amp;Return</translation>
    </message>
    <message>
        <source>skenirajte knjigu koja se vraća</source>
        <translation>scan the book being returned</translation>
    </message>
    <message>
        <source>Ctrl+Z poništava poslednje vraćanje.</source>
        <translation>Ctrl+Z undoes the last return.</translation>
    </message>
    <message>
        <source>Zakašnjenja (F6)</source>
        <translation>Overdue (F6)</translation>
    </message>
    <message>
        <source>Statistika (F7)</source>
        <translation>Statistics (F7)</translation>
    </message>
    <message>
        <source>Potvrda (F9)</source>
        <translation>Slip (F9)</translation>
    </message>
    <message>
        <source>Potvrda u PDF… (Shift+F9)</source>
        <translation>Slip as PDF… (Shift+F9)</translation>
    </message>
    <message>
        <source>Rezervna kopija (F8)</source>
        <translation>Backup (F8)</translation>
    </message>
</context>
<context>
    <name>TRok</name>
    <message>
        <source>&amp;Sačuvaj</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>&amp;Odustani</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Rok za „%1“:</source>
        <translation>Due date of “%1”:</translation>
    </message>
    <message>
        <source>Rok vraćanja</source>
        <translation>Due date</translation>
    </message>
    <message>
        <source>&amp;Novi rok:</source>
        <translation>&amp;New due date:</translation>
    </message>
    <message>
        <source>dd.MM.yyyy.</source>
        <translation>dd.MM.yyyy.</translation>
    </message>
</context>
<context>
    <name>TableDataset</name>
    <message>
        <source>Redovi tabele &apos;%1&apos; su se promenili dok su čitani</source>
        <translation>The rows of table &apos;%1&apos; changed while they were read</translation>
    </message>
</context>
<context>
    <name>db::Field</name>
    <message>
        <source>Polje &quot;%1&quot; prima najviše %2 znakova, a tekst ih ima %3: tekst nije upisan.</source>
        <translation>The field &quot;%1&quot; takes at most %2 characters, and the text has %3: the text was not written.</translation>
    </message>
</context>
<context>
    <name>desk::OverdueWindow</name>
    <message>
        <source>PDF, sve u jednoj datoteci…</source>
        <translation>PDF, all in one file…</translation>
    </message>
    <message>
        <source>PDF, datoteka za svakog člana…</source>
        <translation>PDF, a file for each member…</translation>
    </message>
    <message>
        <source>Pregled pre štampe…</source>
        <translation>Print preview…</translation>
    </message>
    <message>
        <source>Štampa…</source>
        <translation>Print…</translation>
    </message>
    <message>
        <source>Prikazano prvih %1 (još se učitava dok listate)</source>
        <translation>The first %1 shown (more are read as you scroll)</translation>
    </message>
    <message>
        <source>Ukupno: %1</source>
        <translation>In all: %1</translation>
    </message>
    <message>
        <source>Izvoz zakašnjenja u CSV</source>
        <translation>Export of overdue books to CSV</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>CSV se ne može napisati u %1: %2.</source>
        <translation>The CSV cannot be written to %1: %2.</translation>
    </message>
    <message>
        <source>Nema zakasnelih knjiga za opomenu.</source>
        <translation>There are no overdue books to remind of.</translation>
    </message>
    <message>
        <source>Opomene u PDF</source>
        <translation>Reminders as PDF</translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation>PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Fascikla za opomene</source>
        <translation>Folder for the reminders</translation>
    </message>
    <message>
        <source>Opomena: %1. Zapisano kao poslato.</source>
        <translation>Reminder: %1. Recorded as sent.</translation>
    </message>
</context>
<context>
    <name>desk::StatisticsWindow</name>
    <message>
        <source>Mesec</source>
        <translation>Month</translation>
    </message>
    <message>
        <source>Reversa</source>
        <translation>Loans</translation>
    </message>
    <message>
        <source>Knjiga</source>
        <translation>Books</translation>
    </message>
    <message>
        <source>Naslov</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Šifra</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Puta</source>
        <translation>Times</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>Izvoz statistike u CSV</source>
        <translation>Export of statistics to CSV</translation>
    </message>
    <message>
        <source>CSV se ne može napisati u %1: %2.</source>
        <translation>The CSV cannot be written to %1: %2.</translation>
    </message>
</context>
</TS>
