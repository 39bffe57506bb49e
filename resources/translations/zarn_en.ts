<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="cs_CZ">
<context>
    <name>DesktopStartup</name>
    <message>
        <source>Nastavení spuštění se systémem se nepodařilo uložit.</source>
        <translation>The sign-in startup setting could not be saved.</translation>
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
        <translation>Book closed. Wallet locked.</translation>
    </message>
    <message>
        <source>Místní jádro peněženky se ukončilo. Peněženku můžeš znovu odemknout.</source>
        <translation>The local wallet engine stopped. You can unlock the wallet again.</translation>
    </message>
</context>
</TS>
