-- Kolvar registry journal, SQLite. Dates and date-times are stored as Julian day numbers.
-- The program never creates or alters tables; this script sets up a new database.
-- User-name columns (kto_*, komu_pridel, user_name, and the change-log note that repeats an
-- assignee) take any log-on name the systems allow: 256 characters.

CREATE TABLE Kolvar (
  c_podatelne    SMALLINT NOT NULL,
  c_posty        INTEGER NOT NULL,
  id_posty       VARCHAR(20) NOT NULL,
  d_posty        DATE,
  kto_zapis      VARCHAR(256),
  typ_posty1     VARCHAR(1),
  typ_posty3     VARCHAR(1),
  znacka         VARCHAR(10),
  odosielatel    VARCHAR(100),
  adresat        VARCHAR(100),
  vec            VARCHAR(250),
  d_vystav       DATE,
  c_vystav       VARCHAR(40),
  sposob_podania VARCHAR(20),
  listy          INTEGER,
  prilohy        INTEGER,
  vs             VARCHAR(20),
  hodnota        DOUBLE,
  mena           VARCHAR(3),
  hodn_dom       DOUBLE,
  poznamka       VARCHAR(250),
  id_spisu       VARCHAR(20),
  id_rodica      VARCHAR(20),
  d_pridel       DATE,
  komu_pridel    VARCHAR(256),
  d_vybav        DATE,
  kto_vybav      VARCHAR(256),
  sposob_vybav   VARCHAR(100),
  stav_posty     INTEGER,
  posledna_akcia INTEGER,
  d_zmeny        DATETIME,
  kontrolny_kod  VARCHAR(40),
  CONSTRAINT KolvarIdPosty UNIQUE (id_posty)
);
-- Next number of an office and year; the journal of a day; the unresolved list (not yet resolved,
-- then by day); dossier lists.
CREATE INDEX KolvarPodatelnaCPosty ON Kolvar (c_podatelne, c_posty);
CREATE INDEX KolvarPodatelnaDPosty ON Kolvar (c_podatelne, d_posty);
CREATE INDEX KolvarPodatelnaVybav ON Kolvar (c_podatelne, d_vybav, d_posty);
CREATE INDEX KolvarSpis ON Kolvar (id_spisu);
-- The filter finds numbers by their beginning with LIKE, which ignores the case of letters: only
-- an index in the same collation serves it.
CREATE INDEX KolvarIdPostyLike ON Kolvar (id_posty COLLATE NOCASE);
CREATE INDEX KolvarSpisLike ON Kolvar (id_spisu COLLATE NOCASE);

CREATE TABLE KolvarPrilohy (
  id_posty  VARCHAR(20) NOT NULL,
  nazov     VARCHAR(250),
  subor     VARCHAR(250),
  data      BLOB,
  poznamka  VARCHAR(250),
  kto_zapis VARCHAR(256),
  d_zapis   DATETIME,
  id        INTEGER PRIMARY KEY AUTOINCREMENT
);
CREATE INDEX KolvarPrilohyIdPosty ON KolvarPrilohy (id_posty);

CREATE TABLE KolvarZmeny (
  id_posty  VARCHAR(20) NOT NULL,
  d_zapis   DATETIME,
  kto_zapis VARCHAR(256),
  akcia     SMALLINT NOT NULL,
  poznamka  VARCHAR(256),
  id        INTEGER PRIMARY KEY AUTOINCREMENT
);
CREATE INDEX KolvarZmenyIdPosty ON KolvarZmeny (id_posty, d_zapis);

CREATE TABLE RSpisy (
  c_podatelne      SMALLINT NOT NULL,
  id_spisu         VARCHAR(20) NOT NULL PRIMARY KEY,
  id_spisu_povodne VARCHAR(20),
  znacka           VARCHAR(10),
  popis            VARCHAR(250),
  utvar            VARCHAR(100),
  d_vystav         DATE,
  d_vybav          DATE,
  sposob_vybav     VARCHAR(100),
  kto_zapis        VARCHAR(256),
  stav_spisu       INTEGER
);
-- Open dossiers of an office; with the creator, the user's own list the main window opens on start.
CREATE INDEX RSpisyPodatelna ON RSpisy (c_podatelne, d_vybav, kto_zapis);

CREATE TABLE RPodatelne (
  c_podatelne SMALLINT NOT NULL PRIMARY KEY,
  znak        VARCHAR(5) NOT NULL,
  nazov       VARCHAR(100)
);

CREATE TABLE RUtvary (
  c_podatelne SMALLINT NOT NULL,
  nazov       VARCHAR(100) NOT NULL,
  email       VARCHAR(100),
  PRIMARY KEY (c_podatelne, nazov)
);

CREATE TABLE RZnacky (
  typ1   VARCHAR(1),
  znacka VARCHAR(10) NOT NULL PRIMARY KEY,
  popis  VARCHAR(250),
  archiv VARCHAR(1),
  lehota INTEGER,
  vec    VARCHAR(250)
);

CREATE TABLE RUzivatelia (
  c_podatelne SMALLINT NOT NULL,
  user_name   VARCHAR(256) NOT NULL,
  opravnenie  INTEGER,
  utvar       VARCHAR(100),
  PRIMARY KEY (c_podatelne, user_name)
);

CREATE TABLE RAkcie (
  akcia SMALLINT NOT NULL PRIMARY KEY,
  nazov VARCHAR(60),
  popis VARCHAR(250)
);

-- Seals of the journal's days: per filing office and day, the records created that day, the
-- highest number of the year, digests of the day's change-log rows and of the records last
-- written that day, chained to the office's previous seal (kod). Rows are only ever added.
-- zaznamy lists the day's records: number, "+" when created that day, ":" and the fingerprint of
-- its content when last written that day.
CREATE TABLE KolvarPecate (
  c_podatelne SMALLINT NOT NULL,
  d_pecate    DATE NOT NULL,
  pocet       INTEGER NOT NULL,
  c_posty     INTEGER NOT NULL,
  pocet_zmien INTEGER NOT NULL,
  kod_zmien   VARCHAR(64) NOT NULL,
  zaznamy     TEXT,
  kod         VARCHAR(64) NOT NULL,
  d_zapis     DATETIME,
  kto_zapis   VARCHAR(256),
  PRIMARY KEY (c_podatelne, d_pecate)
);
-- Sealing a day reads that day's change log and the records written on it.
CREATE INDEX KolvarZmenyDZapis ON KolvarZmeny (d_zapis);
CREATE INDEX KolvarPodatelnaDZmeny ON Kolvar (c_podatelne, d_zmeny);
