-- Made with Debian 12's sqlcipher shell (SQLCipher 3.4.1, its default cipher settings), as:
--   sqlcipher sqlcipher-3.4.1.mdb < sqlcipher-3.4.1.sql
PRAGMA key = 'fixture-password';
PRAGMA journal_mode = WAL;
CREATE TABLE danni (id INTEGER PRIMARY KEY AUTOINCREMENT, ime TEXT, prezime TEXT, familia TEXT, rd REAL, other TEXT, adres TEXT, tel TEXT, tel1 TEXT, tel2 TEXT, timer1 REAL, timer2 REAL, timer3 REAL, timer4 REAL, ts1 TEXT, ts2 TEXT, ts3 TEXT, ts4 TEXT, status TEXT);
CREATE TABLE zaemi (zaemi_ID INTEGER PRIMARY KEY AUTOINCREMENT, what TEXT, date_zaem REAL, date_back REAL, client_ID INTEGER);
INSERT INTO danni (ime, prezime, familia, rd, other, adres, tel, timer1, ts1)
    VALUES ('Ana', 'Maria', 'Petrova', 31149, 'notes', 'Main Street 1
Sofia', '+359 2 123', 46380.75, 'Dentist');
INSERT INTO danni (ime, familia, rd) VALUES ('Сергей', 'Тодоров', -1.25);
INSERT INTO zaemi (what, date_zaem, date_back, client_ID) VALUES ('Drill', 46370, 46383, 1);
PRAGMA wal_checkpoint(TRUNCATE);
