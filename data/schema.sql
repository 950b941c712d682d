-- The lending desk's database. Loaded with the sqlite3 tool into a new file only.
-- Rollback journal (the default), not WAL: the file may live in a shared folder.
PRAGMA foreign_keys = ON;

CREATE TABLE "Clan" (
  "ID"      INTEGER PRIMARY KEY,
  "Ime"     TEXT,
  "Prezime" TEXT,
  "Adresa"  TEXT
);

CREATE TABLE "Naslov" (
  "ID"            INTEGER PRIMARY KEY,
  "Naziv"         TEXT,
  "Ime_Autora"    TEXT,
  "Sifra_Naslova" TEXT UNIQUE
);

CREATE TABLE "Revers" (
  "ID"       INTEGER PRIMARY KEY AUTOINCREMENT,
  "ID_Clana" INTEGER REFERENCES "Clan"("ID") ON DELETE RESTRICT,
  "Datum"    DATE
);
CREATE INDEX "Revers_ID_Clana" ON "Revers"("ID_Clana");

CREATE TABLE "Stavke_Reversa" (
  "ID_Reversa"     INTEGER NOT NULL REFERENCES "Revers"("ID") ON DELETE RESTRICT,
  "ID_Naslova"     INTEGER NOT NULL REFERENCES "Naslov"("ID") ON DELETE RESTRICT,
  "Datum_Vracanja" DATE,
  PRIMARY KEY ("ID_Reversa", "ID_Naslova")
);
CREATE INDEX "Stavke_Reversa_ID_Naslova" ON "Stavke_Reversa"("ID_Naslova");
