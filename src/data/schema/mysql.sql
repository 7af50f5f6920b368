-- Kolvar registry journal, MySQL / MariaDB (the "MySQL" driver through ODBC).
-- The program never creates or alters tables; this script sets up a new database.
-- User-name columns (kto_*, komu_pridel, user_name, and the change-log note that repeats an
-- assignee) take any log-on name the systems allow: 256 characters.
-- Texts are utf8mb4 with a case-insensitive collation, as the server's own comparisons expect.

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
  d_zmeny        DATETIME(3),
  kontrolny_kod  VARCHAR(40),
  PRIMARY KEY (id_posty),
  INDEX KolvarPodatelnaCPosty (c_podatelne, c_posty),
  INDEX KolvarPodatelnaDPosty (c_podatelne, d_posty),
  INDEX KolvarPodatelnaVybav (c_podatelne, d_vybav, d_posty),
  INDEX KolvarSpis (id_spisu)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE KolvarPrilohy (
  id_posty  VARCHAR(20) NOT NULL,
  nazov     VARCHAR(250),
  subor     VARCHAR(250),
  data      LONGBLOB,
  poznamka  VARCHAR(250),
  kto_zapis VARCHAR(256),
  d_zapis   DATETIME(3),
  id        INTEGER NOT NULL AUTO_INCREMENT PRIMARY KEY,
  INDEX KolvarPrilohyIdPosty (id_posty)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE KolvarZmeny (
  id_posty  VARCHAR(20) NOT NULL,
  d_zapis   DATETIME(3),
  kto_zapis VARCHAR(256),
  akcia     SMALLINT NOT NULL,
  poznamka  VARCHAR(256),
  id        INTEGER NOT NULL AUTO_INCREMENT PRIMARY KEY,
  INDEX KolvarZmenyIdPosty (id_posty, d_zapis)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- RSpisyPodatelna: open dossiers of an office; with the creator, the user's own list the main
-- window opens on start.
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
  stav_spisu       INTEGER,
  INDEX RSpisyPodatelna (c_podatelne, d_vybav, kto_zapis)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE RPodatelne (
  c_podatelne SMALLINT NOT NULL PRIMARY KEY,
  znak        VARCHAR(5) NOT NULL,
  nazov       VARCHAR(100)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE RUtvary (
  c_podatelne SMALLINT NOT NULL,
  nazov       VARCHAR(100) NOT NULL,
  email       VARCHAR(100),
  PRIMARY KEY (c_podatelne, nazov)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE RZnacky (
  typ1   VARCHAR(1),
  znacka VARCHAR(10) NOT NULL PRIMARY KEY,
  popis  VARCHAR(250),
  archiv VARCHAR(1),
  lehota INTEGER,
  vec    VARCHAR(250)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE RUzivatelia (
  c_podatelne SMALLINT NOT NULL,
  user_name   VARCHAR(256) NOT NULL,
  opravnenie  INTEGER,
  utvar       VARCHAR(100),
  PRIMARY KEY (c_podatelne, user_name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE RAkcie (
  akcia SMALLINT NOT NULL PRIMARY KEY,
  nazov VARCHAR(60),
  popis VARCHAR(250)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Seals of the journal's days: per filing office and day, the records created that day, the
-- highest number of the year, digests of the day's change-log rows and of the records last
-- written that day, chained to the office's previous seal (kod). Rows are only ever added, so
-- the workstations' account needs SELECT and INSERT on this table, nothing more.
-- zaznamy lists the day's records: number, "+" when created that day, ":" and the fingerprint of
-- its content when last written that day.
CREATE TABLE KolvarPecate (
  c_podatelne SMALLINT NOT NULL,
  d_pecate    DATE NOT NULL,
  pocet       INTEGER NOT NULL,
  c_posty     INTEGER NOT NULL,
  pocet_zmien INTEGER NOT NULL,
  kod_zmien   VARCHAR(64) NOT NULL,
  zaznamy     MEDIUMTEXT,
  kod         VARCHAR(64) NOT NULL,
  d_zapis     DATETIME(3),
  kto_zapis   VARCHAR(256),
  PRIMARY KEY (c_podatelne, d_pecate)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
-- Sealing a day reads that day's change log and the records written on it.
CREATE INDEX KolvarZmenyDZapis ON KolvarZmeny (d_zapis);
CREATE INDEX KolvarPodatelnaDZmeny ON Kolvar (c_podatelne, d_zmeny);
