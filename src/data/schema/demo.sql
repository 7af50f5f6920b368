-- Demo code tables: filing offices, departments, registry marks, users and action names.
-- Plain SQL, loaded after the create script of either engine.

INSERT INTO RAkcie (akcia, nazov, popis) VALUES (0, 'Zaevidovanie', 'Záznam bol zaevidovaný');
INSERT INTO RAkcie (akcia, nazov, popis) VALUES (1, 'Zmena', 'Zmena obsahu záznamu');
INSERT INTO RAkcie (akcia, nazov, popis) VALUES (2, 'Pridelenie', 'Záznam bol pridelený na vybavenie');
INSERT INTO RAkcie (akcia, nazov, popis) VALUES (4, 'Vybavenie', 'Záznam bol vybavený');
INSERT INTO RAkcie (akcia, nazov, popis) VALUES (8, 'Zmazanie', 'Záznam bol odstránený z denníka');

INSERT INTO RPodatelne (c_podatelne, znak, nazov) VALUES (1, 'A', 'Podateľňa mestského úradu');
INSERT INTO RPodatelne (c_podatelne, znak, nazov) VALUES (2, 'B', 'Registratúra stavebného úradu');

INSERT INTO RUtvary (c_podatelne, nazov, email) VALUES (1, 'Sekretariát primátora', 'sekretariat@mesto.example');
INSERT INTO RUtvary (c_podatelne, nazov, email) VALUES (1, 'Ekonomický odbor', 'ekonomicky@mesto.example');
INSERT INTO RUtvary (c_podatelne, nazov, email) VALUES (1, 'Odbor sociálnych vecí', 'socialny@mesto.example');
INSERT INTO RUtvary (c_podatelne, nazov, email) VALUES (2, 'Stavebný úrad', 'stavebny@mesto.example');
INSERT INTO RUtvary (c_podatelne, nazov, email) VALUES (2, 'Územné plánovanie', 'uzemne@mesto.example');

INSERT INTO RZnacky (typ1, znacka, popis, archiv, lehota, vec) VALUES ('', 'A1-01', 'Organizačné predpisy', 'A', 10, '');
INSERT INTO RZnacky (typ1, znacka, popis, archiv, lehota, vec) VALUES ('', 'A1-05', 'Korešpondencia všeobecná', ' ', 5, '');
INSERT INTO RZnacky (typ1, znacka, popis, archiv, lehota, vec) VALUES ('D', 'A2-10', 'Žiadosti občanov', ' ', 5, 'Žiadosť');
INSERT INTO RZnacky (typ1, znacka, popis, archiv, lehota, vec) VALUES ('D', 'A2-11', 'Sťažnosti a petície', 'A', 10, 'Sťažnosť');
INSERT INTO RZnacky (typ1, znacka, popis, archiv, lehota, vec) VALUES ('O', 'A3-20', 'Rozhodnutia', 'A', 10, 'Rozhodnutie');
INSERT INTO RZnacky (typ1, znacka, popis, archiv, lehota, vec) VALUES ('', 'B1-01', 'Stavebné povolenia', 'A', 20, 'Stavebné povolenie');
INSERT INTO RZnacky (typ1, znacka, popis, archiv, lehota, vec) VALUES ('D', 'EF10', 'Došlé faktúry', ' ', 10, 'Faktúra');
INSERT INTO RZnacky (typ1, znacka, popis, archiv, lehota, vec) VALUES ('D', 'EF12', 'Došlé faktúry za energie', ' ', 10, 'Faktúra za energie');
INSERT INTO RZnacky (typ1, znacka, popis, archiv, lehota, vec) VALUES ('O', 'EO10', 'Odoslané faktúry', ' ', 10, 'Faktúra');

INSERT INTO RUzivatelia (c_podatelne, user_name, opravnenie, utvar) VALUES (1, 'novak', 2, 'Ekonomický odbor');
INSERT INTO RUzivatelia (c_podatelne, user_name, opravnenie, utvar) VALUES (2, 'novak', 1, 'Stavebný úrad');
INSERT INTO RUzivatelia (c_podatelne, user_name, opravnenie, utvar) VALUES (1, 'kovacova', 2, 'Sekretariát primátora');
INSERT INTO RUzivatelia (c_podatelne, user_name, opravnenie, utvar) VALUES (2, 'kovacova', 0, '');
