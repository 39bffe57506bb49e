<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="cs_CZ">
<context>
    <name>DesktopStartup</name>
    <message>
        <source>Nastavení spuštění se systémem se nepodařilo uložit.</source>
        <translation>Die Einstellung für den Start bei der Anmeldung konnte nicht gespeichert werden.</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>ZARN Peněženka</source>
        <translation>ZARN Wallet</translation>
    </message>
</context>
<context>
    <name>NativeWallet</name>
    <message>
        <source>Kniha je zavřená. Peněženka je zamčená.</source>
        <translation>Buch geschlossen. Wallet gesperrt.</translation>
    </message>
    <message>
        <source>Místní jádro peněženky se ukončilo. Peněženku můžeš znovu odemknout.</source>
        <translation>Der lokale Wallet-Kern wurde beendet. Du kannst das Wallet erneut entsperren.</translation>
    </message>
</context>
</TS>
