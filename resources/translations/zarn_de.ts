<?xml version='1.0' encoding='utf-8'?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="cs_CZ">
<context>
    <name>AdsPage</name>
    <message>
        <source>Přijímat reklamy</source>
        <translation>Anzeigen empfangen</translation>
    </message>
    <message>
        <source>Zobrazovat i při zamčené peněžence</source>
        <translation>Auch bei gesperrter Wallet anzeigen</translation>
    </message>
    <message>
        <source>Minimální nabízená odměna za reklamu v ZARN</source>
        <translation>Mindestens angebotene Belohnung pro Anzeige in ZARN</translation>
    </message>
    <message>
        <source>Minimální odměna v ZARN</source>
        <translation>Mindestbelohnung in ZARN</translation>
    </message>
    <message>
        <source>Maximum reklam za 24 hodin</source>
        <translation>Höchstens Anzeigen pro 24 Stunden</translation>
    </message>
    <message>
        <source>Dobrovolné cílení podle země a regionu</source>
        <translation>Optionale Ausrichtung nach Land und Region</translation>
    </message>
    <message>
        <source>Kód země, např. CZ</source>
        <translation>Ländercode, z. B. CZ</translation>
    </message>
    <message>
        <source>Region</source>
        <translation>Region</translation>
    </message>
    <message>
        <source>Uložit nabídku</source>
        <translation>Angebot speichern</translation>
    </message>
    <message>
        <source>Hledám kampaně…</source>
        <translation>Suche Kampagnen…</translation>
    </message>
    <message>
        <source>Vyhledat schválenou kampaň</source>
        <translation>Genehmigte Kampagne suchen</translation>
    </message>
    <message>
        <source>Katalog ukazuje nabídky kampaní. Výplaty odměn ZARN zatím nejsou aktivní.</source>
        <translation>Der Katalog zeigt Kampagnenangebote. Auszahlungen von ZARN-Belohnungen sind noch nicht aktiv.</translation>
    </message>
</context>
<context>
    <name>AltarPage</name>
    <message>
        <source>Požehnání</source>
        <translation>Segen</translation>
    </message>
    <message>
        <source>Ať ti pool odpoví dřív než modlitba vyprchá.</source>
        <translation>Möge dein Pool antworten, bevor dein Gebet verhallt.</translation>
    </message>
    <message>
        <source>Kázání</source>
        <translation>Predigt</translation>
    </message>
    <message>
        <source>Krátké slovo z digitální kazatelny.</source>
        <translation>Ein kurzes Wort von der digitalen Kanzel.</translation>
    </message>
    <message>
        <source>Očista</source>
        <translation>Reinigung</translation>
    </message>
    <message>
        <source>Smýt prach z neplatných podílů.</source>
        <translation>Den Staub ungültiger Shares abwaschen.</translation>
    </message>
    <message>
        <source>Vykoupení</source>
        <translation>Erlösung</translation>
    </message>
    <message>
        <source>Slavnostní návrat z říše odmítnutých podílů.</source>
        <translation>Eine feierliche Rückkehr aus dem Reich der abgelehnten Shares.</translation>
    </message>
    <message>
        <source>Digitální svíčka</source>
        <translation>Digitale Kerze</translation>
    </message>
    <message>
        <source>Zapálit malý plamen v knize.</source>
        <translation>Eine kleine Flamme im Buch entzünden.</translation>
    </message>
    <message>
        <source>Dobrovolné satirické příspěvky autorovi ZARN. Síťový poplatek uvidíš před potvrzením.</source>
        <translation>Freiwillige satirische Gaben an den Schöpfer von ZARN. Die Netzwerkgebühr siehst du vor der Bestätigung.</translation>
    </message>
    <message>
        <source>Odemknout peněženku</source>
        <translation>Wallet entsperren</translation>
    </message>
    <message>
        <source>Zobrazit připravenou platbu</source>
        <translation>Vorbereitete Zahlung prüfen</translation>
    </message>
    <message>
        <source>Přispět %1 ZARN</source>
        <translation>%1 ZARN spenden</translation>
    </message>
    <message>
        <source>Požehnání odesláno. Ať jsou tvé podíly platné.</source>
        <translation>Segen versandt. Mögen deine Shares gültig sein.</translation>
    </message>
    <message>
        <source>Kázání dne: Kdo slíbil jistý výnos, ať jako první ukáže účet.</source>
        <translation>Predigt des Tages: Wer sichere Rendite versprochen hat, zeige zuerst die Rechnung.</translation>
    </message>
    <message>
        <source>Očista dokončena. Historie těžaře si své hříchy pamatuje.</source>
        <translation>Reinigung abgeschlossen. Das Miner-Protokoll erinnert sich an seine Sünden.</translation>
    </message>
    <message>
        <source>Vykoupení přijato. Síťový poplatek zůstává smrtelný.</source>
        <translation>Erlösung empfangen. Die Netzwerkgebühr bleibt sterblich.</translation>
    </message>
    <message>
        <source>Digitální svíčka hoří. Ať se data cestou neztratí.</source>
        <translation>Die digitale Kerze brennt. Mögen die Daten ihren Weg finden.</translation>
    </message>
</context>
<context>
    <name>BiblePage</name>
    <message>
        <source>Text knihy se nepodařilo načíst.</source>
        <translation>Der Text des Buches konnte nicht geladen werden.</translation>
    </message>
    <message>
        <source>Kniha · %1</source>
        <translation>Buch · %1</translation>
    </message>
    <message>
        <source>Předchozí kapitola</source>
        <translation>Vorheriges Kapitel</translation>
    </message>
    <message>
        <source>Kapitola %1 · %2</source>
        <translation>Kapitel %1 · %2</translation>
    </message>
    <message>
        <source>Další kapitola</source>
        <translation>Nächstes Kapitel</translation>
    </message>
    <message>
        <source>Pokračovat ve čtení</source>
        <translation>Weiterlesen</translation>
    </message>
    <message>
        <source>Vyber knihu</source>
        <translation>Buch wählen</translation>
    </message>
    <message>
        <source>Vyber kapitolu</source>
        <translation>Kapitel wählen</translation>
    </message>
    <message>
        <source>Hledat v seznamu</source>
        <translation>In der Liste suchen</translation>
    </message>
    <message>
        <source>Žádné výsledky</source>
        <translation>Keine Ergebnisse</translation>
    </message>
    <message>
        <source>Zavřít seznam</source>
        <translation>Liste schließen</translation>
    </message>
</context>
<context>
    <name>BooksPage</name>
    <message>
        <source>Vygenerovat nová Boží slova</source>
        <translation>Neue Wiederherstellungswörter erzeugen</translation>
    </message>
    <message>
        <source>Použít vlastní slova</source>
        <translation>Eigene Wörter verwenden</translation>
    </message>
    <message>
        <source>Obnovit z vlastních slov a souboru</source>
        <translation>Aus eigenen Wörtern und einer Datei wiederherstellen</translation>
    </message>
    <message>
        <source>Použít jinou 25slovnou frázi</source>
        <translation>Eine andere 25-Wörter-Phrase verwenden</translation>
    </message>
    <message>
        <source>Vznikne nová adresa s náhodnými 25 slovy. Předchozí adresu a její mince najdeš v Přehledu.</source>
        <translation>Es entsteht eine neue Adresse mit 25 zufälligen Wörtern. Die bisherige Adresse und ihre Münzen findest du in der Übersicht.</translation>
    </message>
    <message>
        <source>Zvol vlastní slova v libovolném jazyce. Vznikne nová adresa. Pro obnovu si uschovej svá slova a šifrovaný soubor .zarnkeys.</source>
        <translation>Wähle eigene Wörter in beliebiger Sprache. Es entsteht eine neue Adresse. Bewahre für die Wiederherstellung deine Wörter und die verschlüsselte .zarnkeys-Datei auf.</translation>
    </message>
    <message>
        <source>Vyber šifrovaný soubor .zarnkeys a zadej vlastní slova, která jsi při jeho uložení použil.</source>
        <translation>Wähle die verschlüsselte .zarnkeys-Datei und gib die eigenen Wörter ein, die du beim Speichern verwendet hast.</translation>
    </message>
    <message>
        <source>Zadej původních 25 slov ve stejném pořadí. Obnovená adresa se přidá do Přehledu.</source>
        <translation>Gib die ursprünglichen 25 Wörter in derselben Reihenfolge ein. Die wiederhergestellte Adresse wird zur Übersicht hinzugefügt.</translation>
    </message>
    <message>
        <source>Vybrat šifrovanou zálohu</source>
        <translation>Verschlüsselte Sicherung wählen</translation>
    </message>
    <message>
        <source>Zvolit místo pro šifrovanou zálohu</source>
        <translation>Speicherort für die verschlüsselte Sicherung wählen</translation>
    </message>
    <message>
        <source>Záloha peněženky (*.zarnkeys)</source>
        <translation>Wallet-Sicherung (*.zarnkeys)</translation>
    </message>
    <message>
        <source>Záložní soubor je vybraný.</source>
        <translation>Die Sicherungsdatei ist ausgewählt.</translation>
    </message>
    <message>
        <source>Původních 25 slov</source>
        <translation>Die ursprünglichen 25 Wörter</translation>
    </message>
    <message>
        <source>Moje vlastní slova</source>
        <translation>Meine eigenen Wörter</translation>
    </message>
    <message>
        <source>Zopakuj vlastní slova</source>
        <translation>Eigene Wörter wiederholen</translation>
    </message>
    <message>
        <source>Potvrď heslo peněženky</source>
        <translation>Wallet-Passwort bestätigen</translation>
    </message>
    <message>
        <source>Nové heslo peněženky</source>
        <translation>Neues Wallet-Passwort</translation>
    </message>
    <message>
        <source>Zopakuj nové heslo</source>
        <translation>Neues Passwort wiederholen</translation>
    </message>
    <message>
        <source>Obnovit a vybrat peněženku</source>
        <translation>Wallet wiederherstellen und auswählen</translation>
    </message>
    <message>
        <source>Vytvořit a vybrat novou peněženku</source>
        <translation>Neues Wallet erstellen und auswählen</translation>
    </message>
    <message>
        <source>Zpět</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Hned po vytvoření ti ukážu jejích 25 Božích slov. Opiš si je na papír: jsou jediná cesta zpět k penězům nové peněženky.</source>
        <translation>Direkt nach dem Anlegen zeige ich dir ihre 25 Gottes Worte. Schreibe sie auf Papier: sie sind der einzige Weg zurück zum Geld der neuen Wallet.</translation>
    </message>
</context>
<context>
    <name>Confessional</name>
    <message>
        <source>Vstup do místnosti znovu.</source>
        <translation>Betritt den Raum erneut.</translation>
    </message>
    <message>
        <source>Počkej chvíli před dalším pokusem.</source>
        <translation>Warte kurz und versuche es erneut.</translation>
    </message>
    <message>
        <source>Zpráva obsahuje odkaz nebo telefonní číslo.</source>
        <translation>Die Nachricht enthält einen Link oder eine Telefonnummer.</translation>
    </message>
    <message>
        <source>Zpráva musí mít 1 až 500 znaků.</source>
        <translation>Die Nachricht muss 1 bis 500 Zeichen enthalten.</translation>
    </message>
    <message>
        <source>Se Zpovědnicí se nepodařilo spojit.</source>
        <translation>Keine Verbindung zur Zpovědnice.</translation>
    </message>
    <message>
        <source>Zpráva byla nahlášena.</source>
        <translation>Nachricht gemeldet.</translation>
    </message>
</context>
<context>
    <name>ConfessionalPage</name>
    <message>
        <source>Místnost</source>
        <translation>Raum</translation>
    </message>
    <message>
        <source>Nahlásit</source>
        <translation>Melden</translation>
    </message>
    <message>
        <source>Vstoupit</source>
        <translation>Beitreten</translation>
    </message>
    <message>
        <source>Odejít</source>
        <translation>Verlassen</translation>
    </message>
    <message>
        <source>%1 · Online %2</source>
        <translation>%1 · Online %2</translation>
    </message>
    <message>
        <source>Veřejná zpráva</source>
        <translation>Öffentliche Nachricht</translation>
    </message>
    <message>
        <source>Odeslat zprávu</source>
        <translation>Nachricht senden</translation>
    </message>
    <message>
        <source>V místnosti zatím nikdo nic nenapsal.</source>
        <translation>In diesem Raum hat noch niemand etwas geschrieben.</translation>
    </message>
</context>
<context>
    <name>DesktopStartup</name>
    <message>
        <source>Nastavení spuštění se systémem se nepodařilo uložit.</source>
        <translation>Die Einstellung für den Start bei der Anmeldung konnte nicht gespeichert werden.</translation>
    </message>
</context>
<context>
    <name>DevWallet</name>
    <message>
        <source>Odměna za těžbu</source>
        <translation>Mining-Belohnung</translation>
    </message>
    <message>
        <source>Odchozí převod</source>
        <translation>Ausgehende Überweisung</translation>
    </message>
    <message>
        <source>Příchozí převod</source>
        <translation>Eingehende Überweisung</translation>
    </message>
    <message>
        <source>Zvol heslo dlouhé 12 až 256 znaků.</source>
        <translation>Wähle ein Passwort mit 12 bis 256 Zeichen.</translation>
    </message>
    <message>
        <source>Úložiště klíče není dostupné.</source>
        <translation>Der Schlüsselspeicher ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>Klíč už existuje nebo se právě vytváří.</source>
        <translation>Ein Schlüssel existiert bereits oder wird gerade erstellt.</translation>
    </message>
    <message>
        <source>Vytvoření klíče selhalo.</source>
        <translation>Das Erstellen des Schlüssels ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Šifrování klíče selhalo.</source>
        <translation>Das Verschlüsseln des Schlüssels ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Zašifrovaný klíč se nepodařilo uložit.</source>
        <translation>Der verschlüsselte Schlüssel konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Soubor klíče není dostupný.</source>
        <translation>Die Schlüsseldatei ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>Soubor klíče je poškozený nebo patří jiné síti.</source>
        <translation>Die Schlüsseldatei ist beschädigt oder gehört zu einem anderen Netz.</translation>
    </message>
    <message>
        <source>Nesprávné heslo nebo poškozený klíč.</source>
        <translation>Falsches Passwort oder beschädigter Schlüssel.</translation>
    </message>
    <message>
        <source>Vytvoř, odemkni nebo zadej platnou testovací adresu ZARN.</source>
        <translation>Erstelle oder entsperre einen Schlüssel oder gib eine gültige ZARN-Testnetzadresse ein.</translation>
    </message>
    <message>
        <source>Použij adresu HTTPS nebo místní HTTP na 127.0.0.1 bez další cesty.</source>
        <translation>Verwende eine HTTPS-Adresse oder lokales HTTP auf 127.0.0.1 ohne weiteren Pfad.</translation>
    </message>
    <message>
        <source>Odpověď uzlu je příliš velká.</source>
        <translation>Die Antwort des Knotens ist zu groß.</translation>
    </message>
    <message>
        <source>Odpověď neodpovídá testovací síti nebo sledované adrese.</source>
        <translation>Die Antwort passt nicht zum Testnetz oder zur beobachteten Adresse.</translation>
    </message>
    <message>
        <source>Uzel neodpověděl platně. Zkontroluj připojení a adresu uzlu.</source>
        <translation>Der Knoten hat nicht gültig geantwortet. Prüfe die Verbindung und die Knotenadresse.</translation>
    </message>
    <message>
        <source>Snímek testovacího účtu je nedostupný.</source>
        <translation>Das Beispiel des Testkontos ist nicht verfügbar.</translation>
    </message>
</context>
<context>
    <name>LaterParts</name>
    <message>
        <source>Peněženka je zamčená</source>
        <translation>Wallet gesperrt</translation>
    </message>
    <message>
        <source>Odemknout biometrií</source>
        <translation>Biometrisch entsperren</translation>
    </message>
    <message>
        <source>Heslo peněženky</source>
        <translation>Wallet-Passwort</translation>
    </message>
    <message>
        <source>Odemknout heslem</source>
        <translation>Mit Passwort entsperren</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Přehled</source>
        <translation>Übersicht</translation>
    </message>
    <message>
        <source>Odeslat</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Přijmout</source>
        <translation>Empfangen</translation>
    </message>
    <message>
        <source>Historie</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Boží slova</source>
        <translation>Gottes Worte</translation>
    </message>
    <message>
        <source>Těžba</source>
        <translation>Mining</translation>
    </message>
    <message>
        <source>Bible</source>
        <translation>Bibel</translation>
    </message>
    <message>
        <source>Nastavení</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Staking</source>
        <translation>Staking</translation>
    </message>
    <message>
        <source>Zpovědnice</source>
        <translation>Beichtstuhl</translation>
    </message>
    <message>
        <source>Oltář</source>
        <translation>Altar</translation>
    </message>
    <message>
        <source>Reklamy</source>
        <translation>Werbung</translation>
    </message>
    <message>
        <source>Vlastní uzel</source>
        <translation>Eigener Knoten</translation>
    </message>
    <message>
        <source>Zůstatek a síť</source>
        <translation>Guthaben und Netzwerk</translation>
    </message>
    <message>
        <source>Platby ZARN</source>
        <translation>ZARN-Zahlungen</translation>
    </message>
    <message>
        <source>Příjem plateb</source>
        <translation>Zahlungen empfangen</translation>
    </message>
    <message>
        <source>Pohyb mincí</source>
        <translation>Coin-Bewegungen</translation>
    </message>
    <message>
        <source>Obnovovací fráze peněženky</source>
        <translation>Wiederherstellungsphrase der Wallet</translation>
    </message>
    <message>
        <source>Těžba na CPU</source>
        <translation>CPU-Mining</translation>
    </message>
    <message>
        <source>Biblia Veradica</source>
        <translation>Biblia Veradica</translation>
    </message>
    <message>
        <source>Vklady a výběry ZARN</source>
        <translation>ZARN-Einlagen und -Auszahlungen</translation>
    </message>
    <message>
        <source>Globální chat ZARN</source>
        <translation>Globaler ZARN-Chat</translation>
    </message>
    <message>
        <source>Satirické příspěvky v ZARN</source>
        <translation>Satirische Gaben in ZARN</translation>
    </message>
    <message>
        <source>Nastavení příjmu reklam</source>
        <translation>Werbeeinstellungen</translation>
    </message>
    <message>
        <source>Vlastní synchronizovaný blockchain</source>
        <translation>Deine eigene synchronisierte Blockchain</translation>
    </message>
    <message>
        <source>ZARN Wallet · Svatá pokladnice</source>
        <translation>ZARN Wallet · Heilige Schatzkammer</translation>
    </message>
    <message>
        <source>Svatá
pokladnice</source>
        <translation>Heilige
Schatzkammer</translation>
    </message>
    <message>
        <source>Peněženka</source>
        <translation>Wallet</translation>
    </message>
    <message>
        <source>Zavřít knihu</source>
        <translation>Buch schließen</translation>
    </message>
    <message>
        <source>Jazyk</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Skrýt lištu</source>
        <translation>Leiste ausblenden</translation>
    </message>
    <message>
        <source>Zobrazit lištu</source>
        <translation>Leiste einblenden</translation>
    </message>
    <message>
        <source>Kapitoly, nastavení a jazyk</source>
        <translation>Kapitel, Einstellungen und Sprache</translation>
    </message>
    <message>
        <source>Obsah</source>
        <translation>Inhalt</translation>
    </message>
    <message>
        <source>Otevřít peněženku</source>
        <translation>Wallet öffnen</translation>
    </message>
    <message>
        <source>Peněženka je zamčená</source>
        <translation type="vanished">Wallet gesperrt</translation>
    </message>
    <message>
        <source>Odemknout biometrií</source>
        <translation type="vanished">Biometrisch entsperren</translation>
    </message>
    <message>
        <source>Heslo peněženky</source>
        <translation type="vanished">Wallet-Passwort</translation>
    </message>
    <message>
        <source>Odemknout heslem</source>
        <translation type="vanished">Mit Passwort entsperren</translation>
    </message>
    <message>
        <source>Reklama</source>
        <translation>Anzeige</translation>
    </message>
    <message>
        <source>Otevřít</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Skrýt</source>
        <translation>Ausblenden</translation>
    </message>
    <message>
        <source>Hashrate s tebou.</source>
        <translation>Die Hashrate sei mit dir.</translation>
    </message>
</context>
<context>
    <name>MiningPage</name>
    <message>
        <source>Hlášky těžaře</source>
        <translation>Meldungen des Miners</translation>
    </message>
    <message>
        <source>Po spuštění se zde zobrazí odpovědi poolu.</source>
        <translation>Nach dem Start erscheinen hier die Antworten des Pools.</translation>
    </message>
    <message>
        <source>Algoritmus těžby</source>
        <translation>Mining-Algorithmus</translation>
    </message>
    <message>
        <source>Pool hlavní sítě ZARN · %1</source>
        <translation>ZARN-Mainnet-Pool · %1</translation>
    </message>
    <message>
        <source>Pro zahájení těžby odemkni peněženku v Přehledu.</source>
        <translation>Entsperre deine Wallet in der Übersicht, um mit dem Mining zu beginnen.</translation>
    </message>
    <message>
        <source>Těžba běží se zamčenou peněženkou.</source>
        <translation>Das Mining läuft bei gesperrter Wallet weiter.</translation>
    </message>
    <message>
        <source>Výplatní adresa</source>
        <translation>Auszahlungsadresse</translation>
    </message>
    <message>
        <source>Režim těžby</source>
        <translation>Mining-Modus</translation>
    </message>
    <message>
        <source>Společná těžba</source>
        <translation>Gemeinsames Mining</translation>
    </message>
    <message>
        <source>Vlákna CPU</source>
        <translation>CPU-Threads</translation>
    </message>
    <message>
        <source>Vytížení na vlákno (%)</source>
        <translation>CPU-Last pro Thread (%)</translation>
    </message>
    <message>
        <source>Zastavit těžbu</source>
        <translation>Mining beenden</translation>
    </message>
    <message>
        <source>Spustit těžbu</source>
        <translation>Mining starten</translation>
    </message>
    <message>
        <source>Příprava RandomX · %1 % · lze zastavit</source>
        <translation>RandomX wird vorbereitet · %1 % · kann gestoppt werden</translation>
    </message>
    <message>
        <source>Výkon · %1 H/s</source>
        <translation>Hashrate · %1 H/s</translation>
    </message>
    <message>
        <source>Přijaté podíly · %1</source>
        <translation>Akzeptierte Shares · %1</translation>
    </message>
    <message>
        <source>Odmítnuté podíly · %1</source>
        <translation>Abgelehnte Shares · %1</translation>
    </message>
    <message>
        <source>Mobilní profil RandomX</source>
        <translation>Mobiles RandomX-Profil</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Vyvážený · light + JIT</source>
        <translation>Ausgewogen · light + JIT</translation>
    </message>
    <message>
        <source>Auto: light, nejvýše 2 vlákna a 35 %. Light: nejvýše 35 %. Vyvážený: nejvýše 60 %. Fast: celý dataset, nejvýše 60 %. Turbo: celý dataset s tebou zvoleným limitem. Nižší vlastní limit platí vždy.</source>
        <translation>Auto: light, höchstens 2 Threads und 35 %. Light: höchstens 35 %. Ausgewogen: höchstens 60 %. Fast: voller Datensatz, höchstens 60 %. Turbo: voller Datensatz mit deiner gewählten Grenze. Eine niedrigere eigene Grenze gilt immer.</translation>
    </message>
    <message>
        <source>Celý dataset potřebuje přibližně 2080 MiB plus 256 MiB cache, paměť vláken a rezervu systému. Při nedostatku paměti se použije light režim. JIT se zapne jen tam, kde ho zařízení podporuje.</source>
        <translation>Der volle Datensatz braucht etwa 2080 MiB plus 256 MiB Cache, Thread-Speicher und eine Systemreserve. Bei wenig verfügbarem Speicher wird der Light-Modus verwendet. JIT wird nur eingeschaltet, wo das Gerät es unterstützt.</translation>
    </message>
    <message>
        <source>Skutečný režim: %1 · %2 · %3 vláken · limit %4 %</source>
        <translation>Tatsächlicher Modus: %1 · %2 · %3 Threads · Grenze %4 %</translation>
    </message>
    <message>
        <source>interpret</source>
        <translation>Interpreter</translation>
    </message>
    <message>
        <source>Teplotní stav zařízení není dostupný.</source>
        <translation>Der Temperaturstatus des Geräts ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>Teplotní stav Android: %1 / 6</source>
        <translation>Android-Temperaturstatus: %1 / 6</translation>
    </message>
    <message>
        <source>Tato verze nemá pool pro těžbu, těžit v ní nelze.</source>
        <translation>Diese Version hat keinen Mining-Pool und kann daher nicht minen.</translation>
    </message>
</context>
<context>
    <name>MobileSettings</name>
    <message>
        <source>Zadaná hesla se neshodují.</source>
        <translation>Die Passwörter stimmen nicht überein.</translation>
    </message>
    <message>
        <source>Oznámení a zvuky</source>
        <translation>Benachrichtigungen und Töne</translation>
    </message>
    <message>
        <source>Upozornit na příchozí platbu</source>
        <translation>Bei eingehenden Zahlungen benachrichtigen</translation>
    </message>
    <message>
        <source>Zvuk oznámení</source>
        <translation>Benachrichtigungston</translation>
    </message>
    <message>
        <source>Vybrat vlastní zvuk</source>
        <translation>Eigene Tondatei wählen</translation>
    </message>
    <message>
        <source>Vybraný zvuk: vlastní soubor</source>
        <translation>Gewählter Ton: eigene Datei</translation>
    </message>
    <message>
        <source>Vybraný zvuk: ZARN</source>
        <translation>Gewählter Ton: ZARN</translation>
    </message>
    <message>
        <source>Vybraný zvuk: systémový</source>
        <translation>Gewählter Ton: Systemstandard</translation>
    </message>
    <message>
        <source>Použít zvuk ZARN</source>
        <translation>ZARN-Ton verwenden</translation>
    </message>
    <message>
        <source>Obnovit systémový zvuk</source>
        <translation>Systemton verwenden</translation>
    </message>
    <message>
        <source>Vyzkoušet oznámení</source>
        <translation>Benachrichtigung testen</translation>
    </message>
    <message>
        <source>Povolit oznámení v Androidu</source>
        <translation>Benachrichtigungen in Android erlauben</translation>
    </message>
    <message>
        <source>Zabezpečení peněženky</source>
        <translation>Wallet-Sicherheit</translation>
    </message>
    <message>
        <source>Nejdřív vytvoř nebo obnov peněženku.</source>
        <translation>Erstelle oder stelle zuerst eine Wallet wieder her.</translation>
    </message>
    <message>
        <source>V Androidu nejdřív zaregistruj otisk nebo jinou silnou biometrii.</source>
        <translation>Registriere zuerst in Android einen Fingerabdruck oder ein anderes starkes biometrisches Merkmal.</translation>
    </message>
    <message>
        <source>Telefon neposkytuje silnou biometrii pro odemčení peněženky.</source>
        <translation>Dieses Telefon bietet keine starke Biometrie zum Entsperren der Wallet.</translation>
    </message>
    <message>
        <source>Biometrie je dočasně nedostupná. Zkontroluj zabezpečení telefonu.</source>
        <translation>Biometrie ist vorübergehend nicht verfügbar. Prüfe die Sicherheitseinstellungen des Telefons.</translation>
    </message>
    <message>
        <source>Otevřít zabezpečení telefonu</source>
        <translation>Sicherheitseinstellungen des Telefons öffnen</translation>
    </message>
    <message>
        <source>Vypnout biometrický zámek</source>
        <translation>Biometrische Sperre ausschalten</translation>
    </message>
    <message>
        <source>Zapnout biometrický zámek</source>
        <translation>Biometrische Sperre einschalten</translation>
    </message>
    <message>
        <source>Šifrovaná NFC záloha</source>
        <translation>Verschlüsselte NFC-Sicherung</translation>
    </message>
    <message>
        <source>K obnově na jiném telefonu potřebuješ kartu a její samostatné heslo. Pro zápis použij prázdnou NDEF kartu.</source>
        <translation>Zur Wiederherstellung auf einem anderen Telefon brauchst du die Karte und ihr Passwort. Verwende für die Sicherung eine leere NDEF-Karte.</translation>
    </message>
    <message>
        <source>Zálohovat 25 slov na NFC kartu</source>
        <translation>25 Wiederherstellungswörter auf NFC sichern</translation>
    </message>
    <message>
        <source>Obnovit peněženku z NFC karty</source>
        <translation>Wallet von NFC-Karte wiederherstellen</translation>
    </message>
    <message>
        <source>Heslo peněženky</source>
        <translation>Wallet-Passwort</translation>
    </message>
    <message>
        <source>Nové heslo peněženky</source>
        <translation>Neues Wallet-Passwort</translation>
    </message>
    <message>
        <source>Zopakuj nové heslo</source>
        <translation>Neues Passwort wiederholen</translation>
    </message>
    <message>
        <source>Heslo ke kartě (alespoň 12 znaků)</source>
        <translation>Karten-Passwort (mindestens 12 Zeichen)</translation>
    </message>
    <message>
        <source>Zopakuj heslo ke kartě</source>
        <translation>Karten-Passwort wiederholen</translation>
    </message>
    <message>
        <source>Pokračovat</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Zrušit</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>MobileTools</name>
    <message>
        <source>Obrázek neobsahuje jediný čitelný QR kód adresy ZARN.</source>
        <translation>Das Bild enthält nicht genau einen lesbaren QR-Code einer ZARN-Adresse.</translation>
    </message>
    <message>
        <source>ZARN: zkušební oznámení platby</source>
        <translation>ZARN: Test-Zahlungsbenachrichtigung</translation>
    </message>
    <message>
        <source>Zvol podporovaný místní zvukový soubor do 20 MB.</source>
        <translation>Wähle eine unterstützte lokale Audiodatei bis 20 MB.</translation>
    </message>
    <message>
        <source>Heslo peněženky nesouhlasí.</source>
        <translation>Das Wallet-Passwort stimmt nicht.</translation>
    </message>
    <message>
        <source>Vybraný zvuk oznámení se nepodařilo přehrát.</source>
        <translation>Der gewählte Benachrichtigungston konnte nicht abgespielt werden.</translation>
    </message>
    <message>
        <source>ZARN: nová příchozí platba</source>
        <translation>ZARN: neue eingehende Zahlung</translation>
    </message>
    <message>
        <source>Biometrické odemykání je zapnuté.</source>
        <translation>Biometrisches Entsperren ist aktiviert.</translation>
    </message>
    <message>
        <source>Zálohu jsem z karty znovu načetla a ověřila.</source>
        <translation>Sicherung auf die Karte geschrieben und überprüft.</translation>
    </message>
    <message>
        <source>ZARN: příchozí platba %1 ZARN</source>
        <translation>ZARN: eingehende Zahlung %1 ZARN</translation>
    </message>
    <message>
        <source>ZARN: nové příchozí platby · %1 ZARN</source>
        <translation type="vanished">ZARN: neue eingehende Zahlungen · %1 ZARN</translation>
    </message>
    <message>
        <source>ZARN: příchozí platby (%1) · celkem %2 ZARN</source>
        <translation>ZARN: eingehende Zahlungen (%1) · insgesamt %2 ZARN</translation>
    </message>
    <message>
        <source>QR kód nejde zobrazit ani přečíst: vedle programu chybí jeho modul QR kódů.</source>
        <translation>QR-Codes können weder angezeigt noch gelesen werden: Das QR-Code-Modul fehlt im Ordner des Programms.</translation>
    </message>
    <message>
        <source>Zvuk oznámení nejde přehrát: vedle programu chybí jeho zvukový modul.</source>
        <translation>Der Benachrichtigungston kann nicht abgespielt werden: Das Tonmodul fehlt im Ordner des Programms.</translation>
    </message>
</context>
<context>
    <name>NativePage</name>
    <message>
        <source>Nativní ZARN · hlavní síť</source>
        <translation>Natives ZARN · Hauptnetz</translation>
    </message>
    <message>
        <source>Heslo peněženky</source>
        <translation>Wallet-Passwort</translation>
    </message>
    <message>
        <source>Nativní adresa příjemce</source>
        <translation>Native Empfangsadresse</translation>
    </message>
    <message>
        <source>Částka v ZARN</source>
        <translation>Betrag in ZARN</translation>
    </message>
    <message>
        <source>Variabilní symbol (nepovinný)</source>
        <translation>Variables Symbol (optional)</translation>
    </message>
    <message>
        <source>Nahrát zvuk k platbě</source>
        <translation>Ton zur Zahlung aufnehmen</translation>
    </message>
    <message>
        <source>Přiložit MP3</source>
        <translation>MP3 anhängen</translation>
    </message>
    <message>
        <source>Ověřit příjem zpráv a zvuku k platbám</source>
        <translation>Empfang von Nachrichten und Audio zu Zahlungen prüfen</translation>
    </message>
    <message>
        <source>Zobrazit Boží slova</source>
        <translation>Gottes Worte anzeigen</translation>
    </message>
    <message>
        <source>Odemkni svou peněženku heslem.</source>
        <translation>Entsperre deine Wallet mit ihrem Passwort.</translation>
    </message>
    <message>
        <source>Opiš Boží slova ve stejném pořadí a zvol heslo pro toto zařízení.</source>
        <translation>Schreibe Gottes Worte in derselben Reihenfolge ab und wähle ein Passwort für dieses Gerät.</translation>
    </message>
    <message>
        <source>Založ si peněženku nebo ji obnov ze svých Božích slov.</source>
        <translation>Lege eine Wallet an oder stelle sie aus deinen Gottes Worten wieder her.</translation>
    </message>
    <message>
        <source>Obnovovací fráze v původním pořadí</source>
        <translation>Wiederherstellungsphrase in der ursprünglichen Reihenfolge</translation>
    </message>
    <message>
        <source>Zopakuj heslo</source>
        <translation>Passwort wiederholen</translation>
    </message>
    <message>
        <source>Odemknout peněženku</source>
        <translation>Wallet entsperren</translation>
    </message>
    <message>
        <source>Obnovit peněženku</source>
        <translation>Wallet wiederherstellen</translation>
    </message>
    <message>
        <source>Vytvořit peněženku</source>
        <translation>Wallet erstellen</translation>
    </message>
    <message>
        <source>Založit novou peněženku</source>
        <translation>Neue Wallet anlegen</translation>
    </message>
    <message>
        <source>Obnovit z Božích slov</source>
        <translation>Aus Gottes Worten wiederherstellen</translation>
    </message>
    <message>
        <source>Moje peněženky</source>
        <translation>Meine Wallets</translation>
    </message>
    <message>
        <source>Zamknout peněženku</source>
        <translation>Wallet sperren</translation>
    </message>
    <message>
        <source>QR kód adresy</source>
        <translation>Adress-QR-Code</translation>
    </message>
    <message>
        <source>Zkopírovat adresu</source>
        <translation>Adresse kopieren</translation>
    </message>
    <message>
        <source>Zpráva k platbě</source>
        <translation type="vanished">Nachricht zur Zahlung</translation>
    </message>
    <message>
        <source>Zpráva příjemci</source>
        <translation>Nachricht an den Empfänger</translation>
    </message>
    <message>
        <source>Vybraná peněženka</source>
        <translation>Ausgewählte Wallet</translation>
    </message>
    <message>
        <source>Otevřít peněženku</source>
        <translation>Wallet öffnen</translation>
    </message>
    <message>
        <source>Přidat nebo obnovit peněženku</source>
        <translation>Wallet hinzufügen oder wiederherstellen</translation>
    </message>
    <message>
        <source>Tato peněženka používá tvá vlastní slova a šifrovaný soubor .zarnkeys. Pro obnovu potřebuješ obojí.</source>
        <translation>Diese Wallet verwendet deine eigenen Wörter und eine verschlüsselte .zarnkeys-Datei. Zur Wiederherstellung benötigst du beides.</translation>
    </message>
    <message>
        <source>Boží slova jsou obnovovací fráze tvé peněženky. Kdo je zná, může utratit její mince. Opiš si je v uvedeném pořadí.</source>
        <translation>Gottes Worte sind die Wiederherstellungsphrase deiner Wallet. Wer sie kennt, kann deine Coins ausgeben. Schreibe sie in der angezeigten Reihenfolge auf.</translation>
    </message>
    <message>
        <source>Ani farář je po tobě chtít nebude.</source>
        <translation>Nicht einmal der Pfarrer wird dich danach fragen.</translation>
    </message>
    <message>
        <source>Pro zobrazení znovu zadej heslo</source>
        <translation>Zum Anzeigen das Passwort erneut eingeben</translation>
    </message>
    <message>
        <source>Zobrazit nativních 25 slov</source>
        <translation>Ursprüngliche 25 Wörter anzeigen</translation>
    </message>
    <message>
        <source>Skrýt Boží slova</source>
        <translation>Gottes Worte ausblenden</translation>
    </message>
    <message>
        <source>Slova se sama skryjí po 30 sekundách.</source>
        <translation type="vanished">Die Worte werden nach 30 Sekunden ausgeblendet.</translation>
    </message>
    <message>
        <source>Zpráva pro příjemce (nepovinná)</source>
        <translation>Nachricht an den Empfänger (optional)</translation>
    </message>
    <message>
        <source>Zpráva se příjemci doručí šifrovaně k této platbě.</source>
        <translation>Die Nachricht wird dem Empfänger verschlüsselt zu dieser Zahlung zugestellt.</translation>
    </message>
    <message>
        <source>Zpráva pro příjemce</source>
        <translation>Nachricht für den Empfänger</translation>
    </message>
    <message>
        <source>Nejvýše 4096 bajtů v UTF-8. Příjemce potřebuje peněženku s podporou zpráv.</source>
        <translation>Höchstens 4096 Bytes in UTF-8. Der Empfänger benötigt eine Wallet mit Nachrichtenunterstützung.</translation>
    </message>
    <message>
        <source>Ukončit nahrávání</source>
        <translation>Aufnahme beenden</translation>
    </message>
    <message>
        <source>Zvuk: nejvýše 30 sekund. Mikrofon 256 kB, MP3 512 kB.</source>
        <translation>Ton: maximal 30 Sekunden. Mikrofon 256 kB, MP3 512 kB.</translation>
    </message>
    <message>
        <source>Vyber MP3 k platbě</source>
        <translation>MP3 zur Zahlung auswählen</translation>
    </message>
    <message>
        <source>Přehrát nahrávku</source>
        <translation>Aufnahme abspielen</translation>
    </message>
    <message>
        <source>Odebrat</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Na každý řádek vlož adresu;částku nebo CSV adresa,částka. Použij 2 až 100 různých adres bez VS.</source>
        <translation>Füge je Zeile Adresse;Betrag oder CSV Adresse,Betrag ein. Verwende 2 bis 100 verschiedene Adressen ohne Verwendungszweck.</translation>
    </message>
    <message>
        <source>Adresa1;1,5
Adresa2;2,75</source>
        <translation>Adresse1;1,5
Adresse2;2,75</translation>
    </message>
    <message>
        <source>Adresy a částky hromadné platby</source>
        <translation>Adressen und Beträge der Sammelzahlung</translation>
    </message>
    <message>
        <source>Zkontrolovat hromadnou platbu</source>
        <translation>Sammelzahlung prüfen</translation>
    </message>
    <message>
        <source>Možnosti kontaktu %1</source>
        <translation>Optionen für %1</translation>
    </message>
    <message>
        <source>Upravit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Smazat</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Najít jméno nebo adresu</source>
        <translation>Name oder Adresse suchen</translation>
    </message>
    <message>
        <source>Kontakty jsou uložené v této peněžence.</source>
        <translation>Kontakte werden in dieser Wallet gespeichert.</translation>
    </message>
    <message>
        <source>Zopakovat uložení adresáře</source>
        <translation>Adressbuch erneut speichern</translation>
    </message>
    <message>
        <source>Žádný odpovídající kontakt.</source>
        <translation>Kein passender Kontakt.</translation>
    </message>
    <message>
        <source>Odstranit kontakt z adresáře?</source>
        <translation>Diesen Kontakt aus dem Adressbuch entfernen?</translation>
    </message>
    <message>
        <source>Přidat známou adresu</source>
        <translation>Bekannte Adresse hinzufügen</translation>
    </message>
    <message>
        <source>Jméno příjemce</source>
        <translation>Name des Empfängers</translation>
    </message>
    <message>
        <source>Celá adresa ZARN</source>
        <translation>Vollständige ZARN-Adresse</translation>
    </message>
    <message>
        <source>Uložit kontakt</source>
        <translation>Kontakt speichern</translation>
    </message>
    <message>
        <source>Zavřít úpravu kontaktu</source>
        <translation>Kontaktbearbeitung schließen</translation>
    </message>
    <message>
        <source>Načíst adresu z QR kódu</source>
        <translation>Adresse aus QR-Code lesen</translation>
    </message>
    <message>
        <source>Načíst adresu z obrázku QR kódu</source>
        <translation>Adresse aus einem QR-Bild lesen</translation>
    </message>
    <message>
        <source>Obrázky (*.png *.jpg *.jpeg *.bmp *.webp)</source>
        <translation>Bilder (*.png *.jpg *.jpeg *.bmp *.webp)</translation>
    </message>
    <message>
        <source>Ověřit adresu (checksum)</source>
        <translation>Adresse prüfen (Prüfsumme)</translation>
    </message>
    <message>
        <source>Adresa ZARN je platná. Ověř, že patří správnému příjemci.</source>
        <translation>Die ZARN-Adresse ist gültig. Prüfe, ob sie dem richtigen Empfänger gehört.</translation>
    </message>
    <message>
        <source>Ověřuji adresu…</source>
        <translation>Adresse wird geprüft…</translation>
    </message>
    <message>
        <source>Adresu se nepodařilo ověřit.</source>
        <translation>Die Adresse konnte nicht geprüft werden.</translation>
    </message>
    <message>
        <source>Neplatná adresa nebo nesprávná síť.</source>
        <translation>Ungültige Adresse oder falsches Netzwerk.</translation>
    </message>
    <message>
        <source>QR kód příjemce</source>
        <translation>Empfänger-QR-Code</translation>
    </message>
    <message>
        <source>Adresář příjemců</source>
        <translation>Empfängeradressbuch</translation>
    </message>
    <message>
        <source>Genesis: převod na vlastní adresu, nikoliv příjemci původní platby. Po potvrzení a odemčení nových výstupů znovu připrav původní platbu.</source>
        <translation>Genesis: Umwandlung an die eigene Adresse, nicht an den ursprünglichen Empfänger. Nach Bestätigung und Freigabe der neuen Ausgänge die ursprüngliche Zahlung erneut vorbereiten.</translation>
    </message>
    <message>
        <source>%1 příjemců · 1 transakce
Celkem · %2 ZARN
Síťový poplatek · %3 ZARN</source>
        <translation>%1 Empfänger · 1 Transaktion
Gesamt · %2 ZARN
Netzwerkgebühr · %3 ZARN</translation>
    </message>
    <message>
        <source>%1 ZARN
%2</source>
        <translation>%1 ZARN
%2</translation>
    </message>
    <message>
        <source>Příjemce
%1

Částka · %2 ZARN
Síťový poplatek · %3 ZARN</source>
        <translation>Empfänger
%1

Betrag · %2 ZARN
Netzwerkgebühr · %3 ZARN</translation>
    </message>
    <message>
        <source>Odesílám část %1 z %2.</source>
        <translation>Teil %1 von %2 wird gesendet.</translation>
    </message>
    <message>
        <source>Platba se odešle jako %1 transakcí. Částka i poplatek výše jsou součtem všech částí.</source>
        <translation>Die Zahlung wird in %1 Transaktionen gesendet. Betrag und Gebühr oben umfassen alle Teile.</translation>
    </message>
    <message>
        <source>Variabilní symbol · %1</source>
        <translation>Variables Symbol · %1</translation>
    </message>
    <message>
        <source>Součástí platby je šifrovaná zvuková příloha.</source>
        <translation>Die Zahlung enthält einen verschlüsselten Audioanhang.</translation>
    </message>
    <message>
        <source>Součástí platby je šifrovaná zpráva pro příjemce.</source>
        <translation>Diese Zahlung enthält eine verschlüsselte Nachricht für den Empfänger.</translation>
    </message>
    <message>
        <source>ID rozpracované transakce
%1</source>
        <translation>ID der ausstehenden Transaktion
%1</translation>
    </message>
    <message>
        <source>Zkopírovat ID transakce</source>
        <translation>Transaktions-ID kopieren</translation>
    </message>
    <message>
        <source>Ověřit stav platby</source>
        <translation>Zahlungsstatus prüfen</translation>
    </message>
    <message>
        <source>Ověřit převod Genesis v síti</source>
        <translation>Genesis-Umwandlung im Netzwerk prüfen</translation>
    </message>
    <message>
        <source>Zopakovat předání této platby</source>
        <translation>Diese Zahlung erneut übermitteln</translation>
    </message>
    <message>
        <source>Potvrdit převod Genesis na vlastní adresu</source>
        <translation>Genesis-Umwandlung an eigene Adresse bestätigen</translation>
    </message>
    <message>
        <source>Potvrdit a odeslat</source>
        <translation>Bestätigen und senden</translation>
    </message>
    <message>
        <source>Upravit platbu</source>
        <translation>Zahlung bearbeiten</translation>
    </message>
    <message>
        <source>K odeslání · %1 ZARN</source>
        <translation>Zum Senden verfügbar · %1 ZARN</translation>
    </message>
    <message>
        <source>Jedna platba</source>
        <translation>Einzelzahlung</translation>
    </message>
    <message>
        <source>Hromadná platba</source>
        <translation>Sammelzahlung</translation>
    </message>
    <message>
        <source>Zkontrolovat platbu</source>
        <translation>Zahlung prüfen</translation>
    </message>
    <message>
        <source>Připravit převod Genesis</source>
        <translation>Genesis-Umwandlung vorbereiten</translation>
    </message>
    <message>
        <source>Zpět k Oltáři</source>
        <translation>Zurück zum Altar</translation>
    </message>
    <message>
        <source>ID poslední odeslané transakce
%1</source>
        <translation>ID der zuletzt gesendeten Transaktion
%1</translation>
    </message>
    <message>
        <source>Zjišťuji stav synchronizace…</source>
        <translation>Synchronisierungsstand wird ermittelt…</translation>
    </message>
    <message>
        <source>Ověřuji zůstatek peněženky…</source>
        <translation>Wallet-Guthaben wird geprüft…</translation>
    </message>
    <message>
        <source>Synchronizace · %1 % · Zbývá bloků %2</source>
        <translation>Synchronisierung · %1 % · Verbleibende Blöcke %2</translation>
    </message>
    <message>
        <source>Farnost · %1
Čeká na potvrzení · %2 dokladů
Karma · %3   Aura · %4/7
Strážce brány · %5
Dostupný příděl · %6 ZARN</source>
        <translation>Pfarrei · %1
Warten auf Bestätigung · %2 Belege
Karma · %3   Aura · %4/7
Torwächter · %5
Verfügbare Zuteilung · %6 ZARN</translation>
    </message>
    <message>
        <source>Zůstatek</source>
        <translation>Guthaben</translation>
    </message>
    <message>
        <source>Neověřený zůstatek</source>
        <translation>Ungeprüftes Guthaben</translation>
    </message>
    <message>
        <source>Bloky peněženky / sítě: %1 / %2</source>
        <translation>Blöcke Wallet / Netzwerk: %1 / %2</translation>
    </message>
    <message>
        <source>Mana · potvrzená, čeká na dozrání · %1 ZARN</source>
        <translation>Mana · bestätigt, reift noch · %1 ZARN</translation>
    </message>
    <message>
        <source>Mana · dostupná · %1 ZARN</source>
        <translation>Mana · verfügbar · %1 ZARN</translation>
    </message>
    <message>
        <source>Načíst záznam farnosti</source>
        <translation>Pfarreieintrag laden</translation>
    </message>
    <message>
        <source>Synchronizovat peněženku</source>
        <translation>Wallet synchronisieren</translation>
    </message>
    <message>
        <source>Opravit historii peněženky</source>
        <translation>Wallet-Verlauf reparieren</translation>
    </message>
    <message>
        <source>Záznam farnosti ZARN</source>
        <translation>ZARN-Pfarreieintrag</translation>
    </message>
    <message>
        <source>JSON (*.json)</source>
        <translation>JSON (*.json)</translation>
    </message>
    <message>
        <source>Znovu načte historii blockchainu bez změny adresy a klíčů. Neodešle žádné mince.</source>
        <translation>Lädt den Blockchain-Verlauf neu, ohne Adresse oder Schlüssel zu ändern. Es werden keine Münzen gesendet.</translation>
    </message>
    <message>
        <source>Podepsáno a ověřeno v peněžence</source>
        <translation>Signiert und in dieser Wallet geprüft</translation>
    </message>
    <message>
        <source>Doklad o vlastnictví adresy</source>
        <translation>Nachweis über den Besitz der Adresse</translation>
    </message>
    <message>
        <source>Podepisuješ zakladatelskou adresu tohoto kandidáta genesis.</source>
        <translation>Du signierst für die Gründeradresse dieses Genesis-Kandidaten.</translation>
    </message>
    <message>
        <source>Podepisuješ svou aktuální adresu. Zakladatelský výstup tohoto kandidáta patří jiné adrese.</source>
        <translation>Du signierst für deine aktuelle Adresse. Die Gründerzuteilung dieses Kandidaten gehört einer anderen Adresse.</translation>
    </message>
    <message>
        <source>Skrýt podepisovanou výzvu</source>
        <translation>Signaturanfrage ausblenden</translation>
    </message>
    <message>
        <source>Zobrazit podepisovanou výzvu</source>
        <translation>Signaturanfrage anzeigen</translation>
    </message>
    <message>
        <source>Podepisuji a ověřuji…</source>
        <translation>Signatur wird erstellt und geprüft…</translation>
    </message>
    <message>
        <source>Podepsat vlastnictví adresy</source>
        <translation>Nachweis der Adressinhaberschaft signieren</translation>
    </message>
    <message>
        <source>Zadej heslo k otevřené peněžence.</source>
        <translation>Gib das Passwort der geöffneten Wallet ein.</translation>
    </message>
    <message>
        <source>Tento veřejný JSON můžeš předat k ověření.</source>
        <translation>Du kannst diesen öffentlichen JSON-Nachweis zur Prüfung weitergeben.</translation>
    </message>
    <message>
        <source>Uložit JSON do souboru</source>
        <translation>JSON als Datei speichern</translation>
    </message>
    <message>
        <source>Zkopírovat JSON</source>
        <translation>JSON kopieren</translation>
    </message>
    <message>
        <source>Veřejný JSON je ve schránce.</source>
        <translation>Der öffentliche JSON-Nachweis ist in der Zwischenablage.</translation>
    </message>
    <message>
        <source>Soubor s veřejným JSON je uložený.</source>
        <translation>Die öffentliche JSON-Datei wurde gespeichert.</translation>
    </message>
    <message>
        <source>Kopírování se nepodařilo ověřit. Doklad můžeš uložit do souboru.</source>
        <translation>Das Kopieren konnte nicht bestätigt werden. Du kannst den Nachweis als Datei speichern.</translation>
    </message>
    <message>
        <source>Soubor se nepodařilo uložit. Vyber jiné umístění.</source>
        <translation>Die Datei konnte nicht gespeichert werden. Wähle einen anderen Speicherort.</translation>
    </message>
    <message>
        <source>Veřejný JSON</source>
        <translation>Öffentlicher JSON-Nachweis</translation>
    </message>
    <message>
        <source>Zpět na příjem</source>
        <translation>Zurück zu Empfangen</translation>
    </message>
    <message>
        <source>Zopakovat doručení zpráv a zvuku</source>
        <translation>Zustellung von Nachrichten und Audio wiederholen</translation>
    </message>
    <message>
        <source>Aktualizovat historii</source>
        <translation>Verlauf aktualisieren</translation>
    </message>
    <message>
        <source>Hledat adresu, TXID, částku nebo poznámku</source>
        <translation>Adresse, TXID, Betrag oder Notiz suchen</translation>
    </message>
    <message>
        <source>Všechny platby</source>
        <translation>Alle Zahlungen</translation>
    </message>
    <message>
        <source>Příchozí</source>
        <translation>Eingehend</translation>
    </message>
    <message>
        <source>Odchozí</source>
        <translation>Ausgehend</translation>
    </message>
    <message>
        <source>Čekající a neúspěšné</source>
        <translation>Ausstehend und fehlgeschlagen</translation>
    </message>
    <message>
        <source>Záznamů: %1 z %2</source>
        <translation>Einträge: %1 von %2</translation>
    </message>
    <message>
        <source>Kniha zatím neobsahuje žádnou platbu.</source>
        <translation>Das Buch enthält noch keine Zahlungen.</translation>
    </message>
    <message>
        <source>Žádná odpovídající platba.</source>
        <translation>Keine passende Zahlung.</translation>
    </message>
    <message>
        <source>Zobrazit dalších 30 plateb</source>
        <translation>Weitere 30 Zahlungen anzeigen</translation>
    </message>
    <message>
        <source>Odesílatel</source>
        <translation>Absender</translation>
    </message>
    <message>
        <source>Z účtu (adresa účtu)</source>
        <translation>Vom Konto (Kontoadresse)</translation>
    </message>
    <message>
        <source>Zkopírovat zdrojovou adresu</source>
        <translation>Quelladresse kopieren</translation>
    </message>
    <message>
        <source>Na vlastní přijímací adresu</source>
        <translation>An eigene Empfangsadresse</translation>
    </message>
    <message>
        <source>Příjemci</source>
        <translation>Empfänger</translation>
    </message>
    <message>
        <source>Adresa příjemce není v místní historii dostupná. Nelze ji odvodit z blockchainu.</source>
        <translation>Die Empfängeradresse ist im lokalen Verlauf nicht verfügbar. Sie lässt sich nicht aus der Blockchain ableiten.</translation>
    </message>
    <message>
        <source>Příjemce z dříve uloženého místního záznamu.</source>
        <translation>Empfänger aus einem zuvor gespeicherten lokalen Eintrag.</translation>
    </message>
    <message>
        <source>Síťový poplatek · %1 ZARN</source>
        <translation>Netzwerkgebühr · %1 ZARN</translation>
    </message>
    <message>
        <source>Do běžného odemčení zbývá %1 bloků</source>
        <translation>%1 Blöcke bis zur normalen Freigabe</translation>
    </message>
    <message>
        <source>Platba má další omezení odemčení.</source>
        <translation>Für die Zahlung gilt eine zusätzliche Freigabebeschränkung.</translation>
    </message>
    <message>
        <source>Uzel hlásí možný dvojí výdaj. Platba není bezpečně potvrzena.</source>
        <translation>Der Knoten meldet eine mögliche Doppelausgabe. Die Zahlung ist nicht sicher bestätigt.</translation>
    </message>
    <message>
        <source>Místní poznámka: %1</source>
        <translation>Lokale Notiz: %1</translation>
    </message>
    <message>
        <source>Zkopírovat TXID</source>
        <translation>TXID kopieren</translation>
    </message>
    <message>
        <source>Otevřít zprávu / zvuk</source>
        <translation>Nachricht / Audio öffnen</translation>
    </message>
    <message>
        <source>Z vlastního účtu</source>
        <translation>Vom eigenen Konto</translation>
    </message>
    <message>
        <source>Těžební odměna</source>
        <translation>Mining-Belohnung</translation>
    </message>
    <message>
        <source>Odesílatel skrytý</source>
        <translation>Absender verborgen</translation>
    </message>
    <message>
        <source>Zdroj neznámý</source>
        <translation>Quelle unbekannt</translation>
    </message>
    <message>
        <source>%1 příjemců</source>
        <translation>%1 Empfänger</translation>
    </message>
    <message>
        <source>Příjemce neznámý</source>
        <translation>Empfänger unbekannt</translation>
    </message>
    <message>
        <source>Odměna protokolu, bez odesílající peněženky.</source>
        <translation>Protokollbelohnung, ohne sendende Wallet.</translation>
    </message>
    <message>
        <source>Veřejná adresa odesílatele není ve stealth transakci dostupná.</source>
        <translation>Die öffentliche Adresse des Absenders ist bei einer Stealth-Transaktion nicht verfügbar.</translation>
    </message>
    <message>
        <source>Zdrojová adresa se v místním záznamu nezachovala.</source>
        <translation>Die Quelladresse wurde lokal nicht gespeichert.</translation>
    </message>
    <message>
        <source>Datum: neověřeno</source>
        <translation>Datum: nicht verifiziert</translation>
    </message>
    <message>
        <source>Platba selhala</source>
        <translation>Zahlung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Blok %1</source>
        <translation>Block %1</translation>
    </message>
    <message>
        <source>Čeká v síti</source>
        <translation>Wartet im Netzwerk</translation>
    </message>
    <message>
        <source>Potvrzení: neověřeno</source>
        <translation>Bestätigungen: nicht überprüft</translation>
    </message>
    <message>
        <source>Potvrzení: neověřeno (poslední načtený stav: %1)</source>
        <translation>Bestätigungen: nicht verifiziert (zuletzt geladener Stand: %1)</translation>
    </message>
    <message>
        <source>Potvrzení: %1</source>
        <translation>Bestätigungen: %1</translation>
    </message>
    <message>
        <source>Skrýt detail platby</source>
        <translation>Zahlungsdetails ausblenden</translation>
    </message>
    <message>
        <source>Detail platby</source>
        <translation>Zahlungsdetails</translation>
    </message>
    <message>
        <source>Odemknout biometrií</source>
        <translation>Biometrisch entsperren</translation>
    </message>
    <message>
        <source>Podpisová výzva farnosti RandomX</source>
        <translation>Signaturanfrage der RandomX-Pfarrei</translation>
    </message>
    <message>
        <source>Podepsat přihlášení těžaře</source>
        <translation>Miner-Anmeldung signieren</translation>
    </message>
    <message>
        <source>Podpis přihlášení</source>
        <translation>Anmeldesignatur</translation>
    </message>
    <message>
        <source>Tuto adresu můžeš dát plátci nebo zadat mineru pro výplatu z poolu.</source>
        <translation>Gib dem Absender diese Adresse oder verwende sie für Auszahlungen aus dem Mining-Pool.</translation>
    </message>
    <message>
        <source>Zkopírovat příjmovou adresu</source>
        <translation>Empfangsadresse kopieren</translation>
    </message>
    <message>
        <source>Vytvořit adresu s VS</source>
        <translation>Adresse mit variablem Symbol erstellen</translation>
    </message>
    <message>
        <source>Kopírovat adresu s VS</source>
        <translation>Adresse mit variablem Symbol kopieren</translation>
    </message>
    <message>
        <source>Zobrazit veřejný doklad</source>
        <translation>Öffentlichen Nachweis anzeigen</translation>
    </message>
    <message>
        <source>Potvrdit vlastnictví adresy pro genesis</source>
        <translation>Adressinhaberschaft für den Genesis-Block bestätigen</translation>
    </message>
    <message>
        <source>Přihlášení těžaře k poolu</source>
        <translation>Miner-Anmeldung beim Pool</translation>
    </message>
    <message>
        <source>Rozpracovanou stakingovou transakci najdeš v kapitole Staking.</source>
        <translation>Deine offene Staking-Transaktion findest du im Kapitel Staking.</translation>
    </message>
    <message>
        <source>Zůstatek celkem · %1 ZARN; zbytek čeká na odemčení v dalších blocích.</source>
        <translation>Gesamtguthaben · %1 ZARN; der Rest wird in den nächsten Blöcken freigegeben.</translation>
    </message>
    <message>
        <source>Nová peněženka dostane 25 Božích slov. Hned po založení ti je ukážu: opiš si je na papír, jsou jediná cesta zpět k tvým penězům.</source>
        <translation>Eine neue Wallet erhält 25 Gottes Worte. Sie werden direkt nach dem Anlegen angezeigt: Schreibe sie auf Papier, sie sind der einzige Weg zurück zu deinem Geld.</translation>
    </message>
    <message>
        <source>Tvoje nová peněženka je založená. Jejích 25 Božích slov je jediná cesta zpět k tvým penězům: když zapomeneš heslo nebo přijdeš o počítač, obnovíš ji jen z nich. Opiš si je teď na papír a ulož je bezpečně.</source>
        <translation>Deine neue Wallet ist angelegt. Die 25 Gottes Worte dieser Wallet sind der einzige Weg zurück zu deinem Geld: Vergisst du das Passwort oder verlierst du diesen Computer, stellen nur sie sie wieder her. Schreibe sie jetzt auf Papier und bewahre sie sicher auf.</translation>
    </message>
    <message>
        <source>Zobrazit mých 25 slov</source>
        <translation>Meine 25 Wörter anzeigen</translation>
    </message>
    <message>
        <source>Slova se sama skryjí za %1 s.</source>
        <translation>Die Worte werden in %1 s ausgeblendet.</translation>
    </message>
    <message>
        <source>Nahrávám: %1 s z 30 s</source>
        <translation>Aufnahme: %1 s von 30 s</translation>
    </message>
    <message>
        <source>Hlasitost mikrofonu</source>
        <translation>Mikrofonpegel</translation>
    </message>
    <message>
        <source>Přiložené MP3: %1 (%2 s)</source>
        <translation>Angehängte MP3: %1 (%2 s)</translation>
    </message>
    <message>
        <source>Nahrávka z mikrofonu (%1 s)</source>
        <translation>Mikrofonaufnahme (%1 s)</translation>
    </message>
    <message>
        <source>Zpráva k přijaté platbě</source>
        <translation>Nachricht zu einer empfangenen Zahlung</translation>
    </message>
    <message>
        <source>Čeká na potvrzení</source>
        <translation>Wartet auf Bestätigung</translation>
    </message>
    <message>
        <source>Zpráva k platbě +%1 ZARN · %2 · %3</source>
        <translation>Nachricht zur Zahlung +%1 ZARN · %2 · %3</translation>
    </message>
    <message>
        <source>Zavřít</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Peněženka platbu ověřuje a předá ji znovu automaticky.</source>
        <translation>Die Wallet prüft die Zahlung und übermittelt sie automatisch erneut.</translation>
    </message>
    <message>
        <source>Kontakt z adresáře: %1</source>
        <translation>Kontakt aus dem Adressbuch: %1</translation>
    </message>
    <message>
        <source>Příjemce · %1
%2

Částka · %3 ZARN
Síťový poplatek · %4 ZARN</source>
        <translation>Empfänger · %1
%2

Betrag · %3 ZARN
Netzwerkgebühr · %4 ZARN</translation>
    </message>
    <message>
        <source>Přehrávám zvuk k platbě</source>
        <translation>Audio zur Zahlung wird abgespielt</translation>
    </message>
    <message>
        <source>%1 s z %2 s</source>
        <translation>%1 s von %2 s</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>Přehrávání zvuku k platbě</source>
        <translation>Wiedergabe des Audios zur Zahlung</translation>
    </message>
    <message>
        <source>Zastavit přehrávání</source>
        <translation>Wiedergabe beenden</translation>
    </message>
</context>
<context>
    <name>NativeWallet</name>
    <message>
        <source>Kniha je zavřená. Peněženka je zamčená.</source>
        <translation type="vanished">Buch geschlossen. Wallet gesperrt.</translation>
    </message>
    <message>
        <source>Místní jádro peněženky se ukončilo. Peněženku můžeš znovu odemknout.</source>
        <translation>Der lokale Wallet-Kern wurde beendet. Du kannst das Wallet erneut entsperren.</translation>
    </message>
    <message>
        <source>Variabilní symbol musí obsahovat 1 až 10 číslic.</source>
        <translation>Das variable Symbol muss 1 bis 10 Ziffern haben.</translation>
    </message>
    <message>
        <source>Adresu s variabilním symbolem se nepodařilo vytvořit.</source>
        <translation>Die Adresse mit dem variablen Symbol konnte nicht erstellt werden.</translation>
    </message>
    <message>
        <source>Adresa s variabilním symbolem je připravená.</source>
        <translation>Die Adresse mit dem variablen Symbol ist bereit.</translation>
    </message>
    <message>
        <source>Ověřuji spojení a stav peněženky…</source>
        <translation>Verbindung und Wallet-Zustand werden geprüft…</translation>
    </message>
    <message>
        <source>Místní jádro ZARN není dostupné.</source>
        <translation>Der lokale ZARN-Kern ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>Místní spojení se nepodařilo otevřít.</source>
        <translation>Die lokale Verbindung konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Soukromou relaci nelze vytvořit.</source>
        <translation>Die private Sitzung kann nicht erstellt werden.</translation>
    </message>
    <message>
        <source>Místní jádro ZARN se nepodařilo spustit.</source>
        <translation>Der lokale ZARN-Kern konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>Jádro ZARN požadavek nedokončilo. Zkontroluj spojení a zkus to znovu.</source>
        <translation>Der ZARN-Kern hat die Anfrage nicht abgeschlossen. Prüfe die Verbindung und versuche es erneut.</translation>
    </message>
    <message>
        <source>Pro novou peněženku zadej heslo alespoň o osmi znacích.</source>
        <translation>Gib für eine neue Wallet ein Passwort mit mindestens acht Zeichen ein.</translation>
    </message>
    <message>
        <source>V tomto zařízení už je uložená nativní peněženka.</source>
        <translation>Auf diesem Gerät ist bereits eine native Wallet gespeichert.</translation>
    </message>
    <message>
        <source>Otevírám místní peněženku…</source>
        <translation>Lokale Wallet wird geöffnet…</translation>
    </message>
    <message>
        <source>Peněženku se nepodařilo odemknout. Zkontroluj heslo.</source>
        <translation>Die Wallet konnte nicht entsperrt werden. Prüfe das Passwort.</translation>
    </message>
    <message>
        <source>Peněženku se nepodařilo vytvořit. Při obnově ověř všechna slova i jejich pořadí.</source>
        <translation>Die Wallet konnte nicht erstellt werden. Prüfe bei der Wiederherstellung alle Wörter und ihre Reihenfolge.</translation>
    </message>
    <message>
        <source>Jádro nevrátilo příjmovou adresu.</source>
        <translation>Der Kern hat keine Empfangsadresse geliefert.</translation>
    </message>
    <message>
        <source>Peněženka je odemčená.</source>
        <translation>Die Wallet ist entsperrt.</translation>
    </message>
    <message>
        <source>Záznam rozpracované platby nelze načíst.</source>
        <translation>Der Eintrag der laufenden Zahlung kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Záznam rozpracované platby nelze ověřit.</source>
        <translation>Der Eintrag der laufenden Zahlung kann nicht überprüft werden.</translation>
    </message>
    <message>
        <source>Heslo nesouhlasí. Boží slova zůstávají skrytá.</source>
        <translation>Das Passwort stimmt nicht. Gottes Worte bleiben verborgen.</translation>
    </message>
    <message>
        <source>Tato peněženka nemá obnovovací frázi.</source>
        <translation>Diese Wallet hat keine Wiederherstellungsphrase.</translation>
    </message>
    <message>
        <source>Obnovovací frázi se nepodařilo načíst.</source>
        <translation>Die Wiederherstellungsphrase konnte nicht geladen werden.</translation>
    </message>
    <message>
        <source>Těžební odměna</source>
        <translation>Mining-Belohnung</translation>
    </message>
    <message>
        <source>Příjem</source>
        <translation>Eingang</translation>
    </message>
    <message>
        <source>Odesláno</source>
        <translation>Gesendet</translation>
    </message>
    <message>
        <source>Platba selhala</source>
        <translation>Zahlung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Čeká na potvrzení</source>
        <translation>Wartet auf Bestätigung</translation>
    </message>
    <message>
        <source>Synchronizuji peněženku…</source>
        <translation>Wallet wird synchronisiert…</translation>
    </message>
    <message>
        <source>Výška hlavní sítě není dostupná.</source>
        <translation>Die Höhe des Hauptnetzes ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>Synchronizace pokračuje…</source>
        <translation>Die Synchronisierung läuft weiter…</translation>
    </message>
    <message>
        <source>Výška peněženky není dostupná.</source>
        <translation>Die Höhe der Wallet ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>Jádro nevrátilo výsledek synchronizace.</source>
        <translation>Der Kern hat kein Synchronisierungsergebnis geliefert.</translation>
    </message>
    <message>
        <source>Synchronizace jádra selhala.</source>
        <translation>Die Synchronisierung des Kerns ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Ověřuji zůstatek peněženky…</source>
        <translation>Guthaben der Wallet wird überprüft…</translation>
    </message>
    <message>
        <source>Genesis už je utracený. Oprav historii peněženky.</source>
        <translation>Genesis wurde bereits ausgegeben. Repariere den Verlauf der Wallet.</translation>
    </message>
    <message>
        <source>Stav Genesis v blockchainu nelze ověřit.</source>
        <translation>Der Zustand von Genesis in der Blockchain kann nicht überprüft werden.</translation>
    </message>
    <message>
        <source>Zůstatek se nepodařilo ověřit.</source>
        <translation>Das Guthaben konnte nicht überprüft werden.</translation>
    </message>
    <message>
        <source>Zadej nativní adresu příjemce a kladnou částku s nejvýše osmi desetinnými místy.</source>
        <translation>Gib eine native Empfängeradresse und einen positiven Betrag mit höchstens acht Nachkommastellen ein.</translation>
    </message>
    <message>
        <source>Zadej adresu příjemce a kladnou částku.</source>
        <translation>Gib die Adresse des Empfängers und einen positiven Betrag ein.</translation>
    </message>
    <message>
        <source>Nahrávku nelze přiložit. Nahraj ji znovu nebo ji odeber.</source>
        <translation>Die Aufnahme konnte nicht angehängt werden. Nimm sie erneut auf oder entferne sie.</translation>
    </message>
    <message>
        <source>Nejprve dokonči synchronizaci peněženky.</source>
        <translation>Schließe zuerst die Synchronisierung der Wallet ab.</translation>
    </message>
    <message>
        <source>Připravuji platbu a počítám síťový poplatek…</source>
        <translation>Zahlung wird vorbereitet und die Netzwerkgebühr berechnet…</translation>
    </message>
    <message>
        <source>Neplatná adresa ZARN.</source>
        <translation>Ungültige ZARN-Adresse.</translation>
    </message>
    <message>
        <source>Oltář potřebuje hlavní příjmovou adresu ZARN.</source>
        <translation>Der Altar braucht eine ZARN-Hauptempfangsadresse.</translation>
    </message>
    <message>
        <source>Pro zprávu nebo zvuk použij hlavní příjmovou adresu ZARN.</source>
        <translation>Verwende für Nachrichten oder Audio die ZARN-Hauptempfangsadresse.</translation>
    </message>
    <message>
        <source>Pro platbu s variabilním symbolem použij hlavní adresu příjemce.</source>
        <translation>Verwende für eine Zahlung mit variablem Symbol die Hauptadresse des Empfängers.</translation>
    </message>
    <message>
        <source>Variabilní symbol nesouhlasí s adresou příjemce.</source>
        <translation>Das variable Symbol passt nicht zur Empfangsadresse.</translation>
    </message>
    <message>
        <source>Údaje připravené platby se neshodují.</source>
        <translation>Die Angaben der vorbereiteten Zahlung stimmen nicht überein.</translation>
    </message>
    <message>
        <source>Částky jednotlivých plateb vrácené jádrem se neshodují.</source>
        <translation>Die vom Wallet-Kern zurückgegebenen Einzelbeträge stimmen nicht überein.</translation>
    </message>
    <message>
        <source>Zkontroluj všechny příjemce, částky a poplatek jedné transakce.</source>
        <translation>Prüfe alle Empfänger, Beträge und die Gebühr einer Transaktion.</translation>
    </message>
    <message>
        <source>Před odesláním ověř příjemce, částku a poplatek.</source>
        <translation>Prüfe vor dem Senden Empfänger, Betrag und Gebühr.</translation>
    </message>
    <message>
        <source>Genesis potřebuje nejprve převod na vlastní adresu. Použij Připravit převod Genesis.</source>
        <translation>Genesis braucht zuerst eine Übertragung auf deine eigene Adresse. Verwende „Genesis-Übertragung vorbereiten“.</translation>
    </message>
    <message>
        <source>Hromadnou platbu nelze sestavit jako jednu transakci. Zkontroluj dostupný zůstatek nebo zkrať seznam.</source>
        <translation>Die Sammelzahlung lässt sich nicht als eine Transaktion erstellen. Prüfe das verfügbare Guthaben oder kürze die Liste.</translation>
    </message>
    <message>
        <source>Platbu se nepodařilo připravit. Ověř adresu, spojení a dostupný zůstatek včetně poplatku.</source>
        <translation>Die Zahlung konnte nicht vorbereitet werden. Prüfe Adresse, Verbindung und verfügbares Guthaben einschließlich Gebühr.</translation>
    </message>
    <message>
        <source>Připravuji části velké platby a počítám celkový poplatek…</source>
        <translation>Teile der großen Zahlung werden vorbereitet und die Gesamtgebühr berechnet…</translation>
    </message>
    <message>
        <source>Platba je pro místní záznam příliš velká. Zkus menší částku.</source>
        <translation>Die Zahlung ist für die lokale Speicherung zu groß. Versuche einen kleineren Betrag.</translation>
    </message>
    <message>
        <source>Velkou platbu se nepodařilo připravit.</source>
        <translation>Die große Zahlung konnte nicht vorbereitet werden.</translation>
    </message>
    <message>
        <source>Služba zatím nepodporuje zprávy k platbám. Platba nebyla připravena; zkus to po aktualizaci služby.</source>
        <translation>Der Dienst unterstützt noch keine Nachrichten zu Zahlungen. Die Zahlung wurde nicht vorbereitet; versuche es nach einer Aktualisierung des Dienstes erneut.</translation>
    </message>
    <message>
        <source>Platbu se nepodařilo bezpečně uložit.</source>
        <translation>Die Zahlung konnte nicht sicher gespeichert werden.</translation>
    </message>
    <message>
        <source>Předávám podepsanou platbu uzlu…</source>
        <translation>Die signierte Zahlung wird an den Knoten übergeben…</translation>
    </message>
    <message>
        <source>Uzel platbu přijal. Uložení peněženky ještě není potvrzené; ověření se zopakuje automaticky.</source>
        <translation>Der Knoten hat die Zahlung angenommen. Das Speichern der Wallet ist noch nicht bestätigt; die Prüfung wird automatisch wiederholt.</translation>
    </message>
    <message>
        <source>Platba byla předána. Uložení zprávy nebo zvuku se dokončí automaticky; původní záznam zůstává zachovaný.</source>
        <translation>Die Zahlung wurde übergeben. Das Speichern der Nachricht oder des Audios wird automatisch abgeschlossen; der ursprüngliche Eintrag bleibt erhalten.</translation>
    </message>
    <message>
        <source>Platba byla předána. Záznam o předání se nepodařilo uzavřít.</source>
        <translation>Die Zahlung wurde übergeben. Der Übergabeeintrag konnte nicht abgeschlossen werden.</translation>
    </message>
    <message>
        <source>Transakce předána uzlu. Čeká na potvrzení v bloku.</source>
        <translation>Die Transaktion wurde an den Knoten übergeben und wartet auf die Bestätigung in einem Block.</translation>
    </message>
    <message>
        <source>Uzel platbu zatím neeviduje. Stejnou podepsanou transakci peněženka znovu předá automaticky.</source>
        <translation>Der Knoten kennt die Zahlung noch nicht. Die Wallet übergibt dieselbe signierte Transaktion automatisch erneut.</translation>
    </message>
    <message>
        <source>Stav platby zatím nelze ověřit. Záznam zůstává uložený a kontrola pokračuje automaticky.</source>
        <translation>Der Status der Zahlung lässt sich noch nicht prüfen. Der Eintrag bleibt gespeichert und die Prüfung läuft automatisch weiter.</translation>
    </message>
    <message>
        <source>Síť transakci eviduje. Peněženka ověřuje místní záznam a použití mincí; kontrola pokračuje automaticky.</source>
        <translation>Das Netzwerk kennt die Transaktion. Die Wallet prüft den lokalen Eintrag und die ausgegebenen Coins; die Prüfung läuft automatisch weiter.</translation>
    </message>
    <message>
        <source>Ověřuji stav původní transakce v síti…</source>
        <translation>Der Status der ursprünglichen Transaktion im Netzwerk wird geprüft…</translation>
    </message>
    <message>
        <source>Změna v adresáři čeká na uložení. Použij Zopakovat uložení adresáře.</source>
        <translation>Eine Änderung im Adressbuch wartet auf das Speichern. Verwende „Speichern des Adressbuchs wiederholen“.</translation>
    </message>
    <message>
        <source>Adresář se nepodařilo ověřit. Zkus ho znovu načíst.</source>
        <translation>Das Adressbuch konnte nicht geprüft werden. Versuche es erneut zu laden.</translation>
    </message>
    <message>
        <source>Adresář se nepodařilo načíst. Uložené kontakty zůstávají v peněžence.</source>
        <translation>Das Adressbuch konnte nicht geladen werden. Die gespeicherten Kontakte bleiben in der Wallet.</translation>
    </message>
    <message>
        <source>Nejprve zopakuj uložení předchozí změny adresáře.</source>
        <translation>Wiederhole zuerst das Speichern der vorherigen Adressbuchänderung.</translation>
    </message>
    <message>
        <source>Zadej jméno do 80 znaků a celou adresu ZARN.</source>
        <translation>Gib einen Namen mit höchstens 80 Zeichen und eine vollständige ZARN-Adresse ein.</translation>
    </message>
    <message>
        <source>Tato adresa už je v adresáři. Uprav existující kontakt.</source>
        <translation>Diese Adresse ist bereits im Adressbuch. Bearbeite den vorhandenen Kontakt.</translation>
    </message>
    <message>
        <source>Kontakt se změnil. Znovu načti adresář.</source>
        <translation>Der Kontakt hat sich geändert. Lade das Adressbuch neu.</translation>
    </message>
    <message>
        <source>Ověřuji adresu příjemce…</source>
        <translation>Die Adresse des Empfängers wird geprüft…</translation>
    </message>
    <message>
        <source>Kontakt se nepodařilo uložit. Zkontroluj adresu a zkus to znovu.</source>
        <translation>Der Kontakt konnte nicht gespeichert werden. Prüfe die Adresse und versuche es erneut.</translation>
    </message>
    <message>
        <source>Kontakt je uložený.</source>
        <translation>Kontakt gespeichert.</translation>
    </message>
    <message>
        <source>Kontakt je odstraněný.</source>
        <translation>Kontakt entfernt.</translation>
    </message>
    <message>
        <source>Kontakt se nepodařilo odstranit.</source>
        <translation>Der Kontakt konnte nicht entfernt werden.</translation>
    </message>
    <message>
        <source>Ukládám změnu adresáře…</source>
        <translation>Die Adressbuchänderung wird gespeichert…</translation>
    </message>
    <message>
        <source>Změna ještě není potvrzená na disku. Nezavírej peněženku a použij Zopakovat uložení adresáře.</source>
        <translation>Die Änderung ist auf dem Datenträger noch nicht bestätigt. Schließe die Wallet nicht und verwende „Speichern des Adressbuchs wiederholen“.</translation>
    </message>
    <message>
        <source>Seznam hromadné platby je příliš dlouhý.</source>
        <translation>Die Liste der Sammelzahlung ist zu lang.</translation>
    </message>
    <message>
        <source>Řádek %1: zadej adresu ZARN bez VS a kladnou částku s nejvýše osmi desetinnými místy.</source>
        <translation>Zeile %1: Gib eine ZARN-Adresse ohne variables Symbol und einen positiven Betrag mit höchstens acht Nachkommastellen ein.</translation>
    </message>
    <message>
        <source>Řádek %1: příjemce už je v seznamu.</source>
        <translation>Zeile %1: Der Empfänger steht bereits in der Liste.</translation>
    </message>
    <message>
        <source>Celková částka je příliš vysoká.</source>
        <translation>Der Gesamtbetrag ist zu hoch.</translation>
    </message>
    <message>
        <source>Hromadná platba potřebuje 2 až 100 příjemců.</source>
        <translation>Eine Sammelzahlung braucht 2 bis 100 Empfänger.</translation>
    </message>
    <message>
        <source>Ověřuji příjemce a počítám síťový poplatek…</source>
        <translation>Empfänger werden geprüft und die Netzwerkgebühr wird berechnet…</translation>
    </message>
    <message>
        <source>Adresy příjemců se nepodařilo ověřit.</source>
        <translation>Die Empfängeradressen konnten nicht geprüft werden.</translation>
    </message>
    <message>
        <source>Příjemce %1 nemá platnou adresu ZARN bez VS.</source>
        <translation>Empfänger %1 braucht eine gültige ZARN-Adresse ohne variables Symbol.</translation>
    </message>
    <message>
        <source>Záložní záznam příjemce nelze uložit. Historie používá údaje nativního jádra.</source>
        <translation>Der Sicherungseintrag des Empfängers konnte nicht gespeichert werden. Der Verlauf nutzt die Daten des nativen Kerns.</translation>
    </message>
    <message>
        <source>Nejprve vyřeš rozpracovanou platbu.</source>
        <translation>Schließe zuerst die offene Zahlung ab.</translation>
    </message>
    <message>
        <source>Opravuji historii peněženky…</source>
        <translation>Wallet-Verlauf wird repariert…</translation>
    </message>
    <message>
        <source>Historie byla znovu načtena. Ověřuji zůstatek.</source>
        <translation>Der Verlauf wurde neu geladen. Guthaben wird geprüft.</translation>
    </message>
    <message>
        <source>Opravenou historii nelze uložit.</source>
        <translation>Der reparierte Verlauf kann nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Oprava historie selhala.</source>
        <translation>Die Reparatur des Verlaufs ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Před opravou se nepodařilo uložit peněženku.</source>
        <translation>Das Wallet konnte vor der Reparatur nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Záznam farnosti se nepodařilo otevřít.</source>
        <translation>Der Pfarreieintrag konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Záznam farnosti neodpovídá této peněžence nebo neobsahuje platný stav.</source>
        <translation>Der Pfarreieintrag gehört zu einer anderen Wallet oder enthält keinen gültigen Status.</translation>
    </message>
    <message>
        <source>normální</source>
        <translation>normal</translation>
    </message>
    <message>
        <source>varování</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>pozastavená</source>
        <translation>ausgesetzt</translation>
    </message>
    <message>
        <source>Záznam farnosti načten.</source>
        <translation>Pfarreieintrag geladen.</translation>
    </message>
    <message>
        <source>Ověřuji původní výstup Genesis…</source>
        <translation>Ursprüngliche Genesis-Ausgabe wird geprüft…</translation>
    </message>
    <message>
        <source>Výstup Genesis není možné bezpečně převést.</source>
        <translation>Die Genesis-Ausgabe kann nicht sicher umgewandelt werden.</translation>
    </message>
    <message>
        <source>Žádný původní dostupný výstup Genesis. Další převod není potřeba.</source>
        <translation>Keine ursprüngliche verfügbare Genesis-Ausgabe. Keine weitere Umwandlung nötig.</translation>
    </message>
    <message>
        <source>Genesis už je potvrzeně utracený. Použij Opravit historii peněženky.</source>
        <translation>Genesis wurde bereits bestätigt ausgegeben. Verwende „Wallet-Verlauf reparieren“.</translation>
    </message>
    <message>
        <source>Historie Genesis vyžaduje opravu.</source>
        <translation>Der Genesis-Verlauf muss repariert werden.</translation>
    </message>
    <message>
        <source>Stav původního výstupu Genesis nelze ověřit. Nic nebylo připraveno.</source>
        <translation>Der Status der ursprünglichen Genesis-Ausgabe kann nicht geprüft werden. Nichts wurde vorbereitet.</translation>
    </message>
    <message>
        <source>Genesis: jádro nevrátilo přesně jednu bezpečnou transakci.</source>
        <translation>Genesis: Der Kern hat nicht genau eine sichere Transaktion geliefert.</translation>
    </message>
    <message>
        <source>Genesis: nesouhlasí vstup, částka nebo síťový poplatek.</source>
        <translation>Genesis: Eingang, Betrag oder Netzwerkgebühr stimmen nicht.</translation>
    </message>
    <message>
        <source>Převod Genesis na vlastní adresu. Ověř částku a poplatek; nic zatím nebylo odesláno.</source>
        <translation>Genesis-Umwandlung an die eigene Adresse. Prüfe Betrag und Gebühr; noch wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>Převod Genesis nelze připravit.</source>
        <translation>Die Genesis-Umwandlung kann nicht vorbereitet werden.</translation>
    </message>
    <message>
        <source>Záznam Genesis nelze ověřit.</source>
        <translation>Der Genesis-Eintrag kann nicht geprüft werden.</translation>
    </message>
    <message>
        <source>Ověřuji převod Genesis v blockchainu…</source>
        <translation>Genesis-Umwandlung in der Blockchain wird geprüft…</translation>
    </message>
    <message>
        <source>Převod Genesis zatím čeká na potvrzení.</source>
        <translation>Die Genesis-Umwandlung wartet noch auf Bestätigung.</translation>
    </message>
    <message>
        <source>Stav převodu Genesis nelze ověřit.</source>
        <translation>Der Status der Genesis-Umwandlung kann nicht geprüft werden.</translation>
    </message>
    <message>
        <source>Původní výstup Genesis nebyl nalezen. Záznam zůstává zachován.</source>
        <translation>Die ursprüngliche Genesis-Ausgabe wurde nicht gefunden. Der Eintrag bleibt erhalten.</translation>
    </message>
    <message>
        <source>Původní výstup není potvrzeně utracený. Záznam zůstává zachován.</source>
        <translation>Die ursprüngliche Ausgabe ist nicht bestätigt ausgegeben. Der Eintrag bleibt erhalten.</translation>
    </message>
    <message>
        <source>Záznam převodu Genesis nelze bezpečně archivovat.</source>
        <translation>Der Eintrag der Genesis-Umwandlung kann nicht sicher archiviert werden.</translation>
    </message>
    <message>
        <source>Původní výstup Genesis nelze ověřit.</source>
        <translation>Die ursprüngliche Genesis-Ausgabe kann nicht geprüft werden.</translation>
    </message>
    <message>
        <source>Načítám potvrzenou Genesis transakci…</source>
        <translation>Bestätigte Genesis-Transaktion wird geladen…</translation>
    </message>
    <message>
        <source>Potvrzenou Genesis transakci nelze bezpečně ověřit.</source>
        <translation>Die bestätigte Genesis-Transaktion kann nicht sicher geprüft werden.</translation>
    </message>
    <message>
        <source>Před opravou se nepodařilo zálohovat historii peněženky.</source>
        <translation>Der Wallet-Verlauf konnte vor der Reparatur nicht gesichert werden.</translation>
    </message>
    <message>
        <source>Přímé načtení Genesis selhalo.</source>
        <translation>Das direkte Einlesen der Genesis-Transaktion ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Jádro zatím neověřilo vlastnictví převedených Genesis mincí.</source>
        <translation>Der Kern hat den Besitz der umgewandelten Genesis-Münzen noch nicht bestätigt.</translation>
    </message>
    <message>
        <source>Genesis transakce byla ověřena a načtena. Ověřuji zůstatek.</source>
        <translation>Die Genesis-Transaktion wurde geprüft und eingelesen. Guthaben wird geprüft.</translation>
    </message>
    <message>
        <source>Opravenou historii nelze ověřit.</source>
        <translation>Der reparierte Verlauf kann nicht geprüft werden.</translation>
    </message>
    <message>
        <source>Heslo nesouhlasí.</source>
        <translation>Das Passwort stimmt nicht.</translation>
    </message>
    <message>
        <source>Podpis se nepodařilo vytvořit a ověřit. Zkus to znovu.</source>
        <translation>Die Signatur konnte nicht erstellt und geprüft werden. Versuche es erneut.</translation>
    </message>
    <message>
        <source>Výzva neodpovídá této adrese a síti ZARN.</source>
        <translation>Die Anfrage passt nicht zu dieser Adresse und zum ZARN-Netzwerk.</translation>
    </message>
    <message>
        <source>Podpis je připraven pro přihlášení těžaře.</source>
        <translation>Die Signatur für die Miner-Anmeldung ist bereit.</translation>
    </message>
    <message>
        <source>Uzel zatím nepotvrdil aktivaci stakingu.</source>
        <translation>Der Knoten hat die Staking-Aktivierung noch nicht bestätigt.</translation>
    </message>
    <message>
        <source>Staking se nepodařilo načíst. Ověř synchronizaci a zkus to znovu.</source>
        <translation>Staking konnte nicht geladen werden. Prüfe die Synchronisierung und versuche es erneut.</translation>
    </message>
    <message>
        <source>Zadej kladnou částku ZARN a vyber dobu vkladu.</source>
        <translation>Gib einen positiven ZARN-Betrag ein und wähle eine Laufzeit.</translation>
    </message>
    <message>
        <source>Připravuji stakingovou transakci a počítám poplatek…</source>
        <translation>Staking-Transaktion wird vorbereitet und Gebühr berechnet…</translation>
    </message>
    <message>
        <source>Jádro nevrátilo úplné údaje transakce.</source>
        <translation>Der Wallet-Kern hat unvollständige Transaktionsdaten geliefert.</translation>
    </message>
    <message>
        <source>Před odesláním ověř údaje stakingové transakce.</source>
        <translation>Prüfe die Staking-Transaktion vor dem Senden.</translation>
    </message>
    <message>
        <source>Stakingovou transakci se nepodařilo připravit. Ověř synchronizaci a dostupný zůstatek.</source>
        <translation>Die Staking-Transaktion konnte nicht vorbereitet werden. Prüfe die Synchronisierung und das verfügbare Guthaben.</translation>
    </message>
    <message>
        <source>Zůstatek %1 nepokryje částku %2 a poplatek.</source>
        <translation>Das Guthaben %1 deckt den Betrag %2 und die Gebühr nicht.</translation>
    </message>
    <message>
        <source>Tato peněženka je otevřená v jiném okně nebo programu.</source>
        <translation>Diese Wallet ist in einem anderen Fenster oder Programm geöffnet.</translation>
    </message>
    <message>
        <source>Příjem zpráv a zvuku se zatím nepodařilo zapnout. Peněženka to zkusí znovu automaticky.</source>
        <translation>Der Empfang von Nachrichten und Audio konnte noch nicht aktiviert werden. Die Wallet versucht es automatisch erneut.</translation>
    </message>
    <message>
        <source>Příjem zpráv a zvuku je zapnutý pro tuto adresu.</source>
        <translation>Der Empfang von Nachrichten und Audio ist für diese Adresse aktiviert.</translation>
    </message>
    <message>
        <source>K platbě není dostupná ověřená příloha. Doručení může ještě probíhat.</source>
        <translation>Für diese Zahlung ist kein geprüfter Anhang verfügbar. Die Zustellung läuft möglicherweise noch.</translation>
    </message>
    <message>
        <source>Přehrávám ověřený zvuk k platbě.</source>
        <translation>Geprüftes Audio zur Zahlung wird abgespielt.</translation>
    </message>
    <message>
        <source>Zpráva k platbě byla ověřena a dešifrována.</source>
        <translation>Die Nachricht zur Zahlung wurde geprüft und entschlüsselt.</translation>
    </message>
    <message>
        <source>Příjemce zatím nemá ověřený příjem příloh nebo služba neodpovídá. Otevření nové peněženky příjem zapne automaticky. Platbu lze připravit znovu po obnovení služby nebo bez přílohy.</source>
        <translation>Der Empfänger hat den Empfang von Anhängen noch nicht bestätigt, oder der Dienst antwortet nicht. Das Öffnen der neuen Wallet aktiviert den Empfang automatisch. Die Zahlung kann erneut vorbereitet werden, sobald der Dienst wieder läuft, oder ohne Anhang.</translation>
    </message>
    <message>
        <source>Pro zprávu nebo zvuk k platbě zvol jinou peněženku než tuto.</source>
        <translation>Wähle für eine Nachricht oder Audio zur Zahlung eine andere Wallet als diese.</translation>
    </message>
    <message>
        <source>Zpráva nebo nahrávka není platná. Zpráva může mít nejvýše 4096 bajtů v UTF-8.</source>
        <translation>Die Nachricht oder Aufnahme ist ungültig. Eine Nachricht darf höchstens 4096 Bytes in UTF-8 umfassen.</translation>
    </message>
    <message>
        <source>Platba byla odeslána. Příloha je bezpečně uložená a její doručení se zopakuje automaticky.</source>
        <translation>Die Zahlung wurde gesendet. Der Anhang ist sicher gespeichert, die Zustellung wird automatisch wiederholt.</translation>
    </message>
    <message>
        <source>Doručuji šifrovanou přílohu k platbě…</source>
        <translation>Der verschlüsselte Zahlungsanhang wird zugestellt…</translation>
    </message>
    <message>
        <source>Platba byla odeslána a její příloha doručena do schránky příjemce.</source>
        <translation>Die Zahlung wurde gesendet und ihr Anhang in das Postfach des Empfängers zugestellt.</translation>
    </message>
    <message>
        <source>Žádné zprávy ani zvukové přílohy nečekají na doručení.</source>
        <translation>Keine Nachrichten oder Audioanhänge warten auf die Zustellung.</translation>
    </message>
    <message>
        <source>Rozpracovanou přílohu nelze načíst.</source>
        <translation>Der ausstehende Anhang kann nicht geladen werden.</translation>
    </message>
    <message>
        <source>Rozpracovanou přílohu nelze ověřit.</source>
        <translation>Der ausstehende Anhang kann nicht überprüft werden.</translation>
    </message>
    <message>
        <source>Peněženka je zamčená.</source>
        <translation>Wallet gesperrt.</translation>
    </message>
    <message>
        <source>Řádek %1: %2</source>
        <translation>Zeile %1: %2</translation>
    </message>
    <message>
        <source>Jádro ZARN neuvedlo částky jednotlivých plateb, proto nebylo nic odesláno.</source>
        <translation>Der Wallet-Kern hat die Einzelbeträge nicht gemeldet, daher wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>Odeslaná platba selhala: uzel ji zahodil a nebude potvrzena. Můžeš ji poslat znovu.</source>
        <translation>Die gesendete Zahlung ist fehlgeschlagen: Der Knoten hat sie verworfen, sie wird nicht bestätigt. Du kannst sie erneut senden.</translation>
    </message>
    <message>
        <source>Síť ZARN teď není dostupná, a tak novou peněženku nelze bezpečně založit. Zkus to znovu, až bude spojení.</source>
        <translation>Das ZARN-Netz ist gerade nicht erreichbar, daher kann keine neue Wallet sicher angelegt werden. Versuche es erneut, sobald die Verbindung besteht.</translation>
    </message>
    <message>
        <source>Místní jádro peněženky (%1) neodpovědělo, a tak peněženka zůstává zamčená. Zkus to znovu.</source>
        <translation>Der lokale Wallet-Kern (%1) hat nicht geantwortet, daher bleibt die Wallet gesperrt. Versuche es erneut.</translation>
    </message>
    <message>
        <source>Spojení s jádrem peněženky se během předávání přerušilo a jádro platbu možná ještě předává. Peněženka ji ověřuje, dokud stav nerozhodne odpověď uzlu.</source>
        <translation>Die Verbindung zum Wallet-Kern brach während der Übermittlung ab, und der Kern übermittelt die Zahlung womöglich noch. Die Wallet prüft sie weiter, bis die Antwort des Knotens den Stand klärt.</translation>
    </message>
    <message>
        <source>Místní jádro ZARN není dostupné: ve složce %2 chybí program %1.</source>
        <translation>Der lokale ZARN-Kern ist nicht verfügbar: Im Ordner %2 fehlt das Programm %1.</translation>
    </message>
    <message>
        <source>Místní jádro ZARN není dostupné: program %1 ve složce %2 nelze spustit.</source>
        <translation>Der lokale ZARN-Kern ist nicht verfügbar: Das Programm %1 im Ordner %2 lässt sich nicht starten.</translation>
    </message>
    <message>
        <source>Tato peněženka je otevřená v jiném okně nebo programu. Drží ji program %1 (proces %2) na počítači %3. Zavři ho tam; pokud ten počítač už neběží, smaž soubor %4 a zkus to znovu.</source>
        <translation>Diese Wallet ist in einem anderen Fenster oder Programm geöffnet. Sie wird vom Programm %1 (Prozess %2) auf dem Computer %3 gehalten. Schließe es dort; läuft dieser Computer nicht mehr, lösche die Datei %4 und versuche es erneut.</translation>
    </message>
    <message>
        <source>Tato peněženka je otevřená v jiném okně nebo programu. Drží ji jiné okno tohoto programu (proces %1); zamkni v něm peněženku a zkus to znovu.</source>
        <translation>Diese Wallet ist in einem anderen Fenster oder Programm geöffnet. Ein anderes Fenster dieses Programms hält sie (Prozess %1); sperre die Wallet dort und versuche es erneut.</translation>
    </message>
    <message>
        <source>Tato peněženka je otevřená v jiném okně nebo programu. Drží ji program %1 (proces %2) na tomto počítači; zamkni v něm peněženku nebo ho zavři a zkus to znovu.</source>
        <translation>Diese Wallet ist in einem anderen Fenster oder Programm geöffnet. Sie wird vom Programm %1 (Prozess %2) auf diesem Computer gehalten; sperre die Wallet dort oder schließe das Programm und versuche es erneut.</translation>
    </message>
    <message>
        <source>Čeká na předání</source>
        <translation>Wartet auf Übermittlung</translation>
    </message>
</context>
<context>
    <name>NodePage</name>
    <message>
        <source>Port veřejného peer spojení</source>
        <translation>Port der öffentlichen Peer-Verbindung</translation>
    </message>
    <message>
        <source>Peněženka může provozovat vlastní ověřený uzel. Stažení probíhá z GitHubu a před spuštěním se kontroluje podpis vydavatele i obsah balíku.</source>
        <translation>Die Wallet kann einen eigenen geprüften Knoten betreiben. Er wird von GitHub geladen, und vor dem Start werden die Signatur des Herausgebers und der Paketinhalt geprüft.</translation>
    </message>
    <message>
        <source>Pro tento systém zatím není podepsaný balík ZARN uzlu. Tato peněženka může dál používat dostupné vzdálené uzly.</source>
        <translation>Für dieses System gibt es noch kein signiertes ZARN-Knotenpaket. Diese Wallet kann weiterhin verfügbare entfernte Knoten nutzen.</translation>
    </message>
    <message>
        <source>Verze uzlu %1</source>
        <translation>Knotenversion %1</translation>
    </message>
    <message>
        <source>Bloky: %1 / %2 · dostupné uzly: %3</source>
        <translation>Blöcke: %1 / %2 · verfügbare Knoten: %3</translation>
    </message>
    <message>
        <source>Ověřit nové vydání a spustit uzel</source>
        <translation>Neue Version prüfen und Knoten starten</translation>
    </message>
    <message>
        <source>Stáhnout a spustit vlastní uzel</source>
        <translation>Eigenen Knoten herunterladen und starten</translation>
    </message>
    <message>
        <source>Spustit už nainstalovaný uzel</source>
        <translation>Installierten Knoten starten</translation>
    </message>
    <message>
        <source>Zastavit uzel a vypnout jeho automatický start</source>
        <translation>Knoten anhalten und seinen automatischen Start ausschalten</translation>
    </message>
    <message>
        <source>Spouštět vlastní uzel s peněženkou</source>
        <translation>Eigenen Knoten mit der Wallet starten</translation>
    </message>
    <message>
        <source>Spouštět peněženku se systémem</source>
        <translation>Wallet bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>Ostatní ZARN uzly</source>
        <translation>Andere ZARN-Knoten</translation>
    </message>
    <message>
        <source>Ulož známé veřejné ZARN peer adresy, každou na samostatný řádek. Pro spojení při výpadku Mivora přidej také uzel provozovaný na jiném serveru. Úplná kola blockchainu vždy ověřuje místní uzel.</source>
        <translation>Speichere bekannte öffentliche ZARN-Peer-Adressen, jede in einer eigenen Zeile. Um bei einem Mivora-Ausfall verbunden zu bleiben, füge auch einen Knoten auf einem anderen Server hinzu. Vollständige Blockchain-Runden prüft immer der lokale Knoten.</translation>
    </message>
    <message>
        <source>Nabízet veřejná data uzlu ostatním</source>
        <translation>Öffentliche Daten des Knotens mit anderen teilen</translation>
    </message>
    <message>
        <source>Sdílí se veřejný blockchain a ověřené transakce. Soukromé RPC peněženky zůstává pouze na tomto zařízení. Pro příchozí spojení z internetu může být potřeba povolit zvolený port v routeru.</source>
        <translation>Geteilt werden die öffentliche Blockchain und geprüfte Transaktionen. Das private RPC der Wallet bleibt nur auf diesem Gerät. Für eingehende Verbindungen aus dem Internet muss der gewählte Port eventuell im Router freigegeben werden.</translation>
    </message>
    <message>
        <source>Uložit síť uzlů</source>
        <translation>Knotennetz speichern</translation>
    </message>
    <message>
        <source>Poslední požadavky peněženky obsloužil vlastní uzel (%1).</source>
        <translation>Die letzten Anfragen der Wallet hat der eigene Knoten beantwortet (%1).</translation>
    </message>
    <message>
        <source>Poslední požadavky peněženky obsloužila brána provozovatele (%1).</source>
        <translation>Die letzten Anfragen der Wallet hat das Gateway des Betreibers beantwortet (%1).</translation>
    </message>
    <message>
        <source>Naposledy místo vlastního uzlu odpověděla brána provozovatele: %1.</source>
        <translation>Zuletzt hat das Gateway des Betreibers anstelle des eigenen Knotens geantwortet: %1.</translation>
    </message>
</context>
<context>
    <name>PostQuantumBadge</name>
    <message>
        <source>PQ prostředky potvrzeny</source>
        <translation>PQ-Guthaben bestätigt</translation>
    </message>
    <message>
        <source>Postkvantová ochrana neaktivní nebo neověřená</source>
        <translation>Post-Quanten-Schutz inaktiv oder nicht verifiziert</translation>
    </message>
    <message>
        <source>Záloha ověřena</source>
        <translation>Sicherung verifiziert</translation>
    </message>
    <message>
        <source>Záloha uložena · čeká na ověření</source>
        <translation>Sicherung gespeichert · Verifizierung ausstehend</translation>
    </message>
    <message>
        <source>Stav zálohy nelze ověřit</source>
        <translation>Sicherungsstatus kann nicht verifiziert werden</translation>
    </message>
    <message>
        <source>Záloha zatím neověřena</source>
        <translation>Sicherung noch nicht verifiziert</translation>
    </message>
    <message>
        <source>Vlastním uzlem ověřeno: %1 ZARN v PQ výstupech. Nejde o potvrzení ochrany celého zůstatku.</source>
        <translation>Vom eigenen Knoten verifiziert: %1 ZARN in PQ-Ausgaben. Das bestätigt nicht den Schutz des gesamten Guthabens.</translation>
    </message>
    <message>
        <source>Barevný štít se objeví až po ověření potvrzených prostředků na postkvantovém klíči.</source>
        <translation>Der farbige Schild erscheint erst, wenn bestätigtes Guthaben auf dem Post-Quanten-Schlüssel verifiziert ist.</translation>
    </message>
</context>
<context>
    <name>PostQuantumProtection</name>
    <message>
        <source>Připravit nebo ověřit zálohu</source>
        <translation>Sicherung einrichten oder verifizieren</translation>
    </message>
    <message>
        <source>Postkvantová ochrana</source>
        <translation>Post-Quanten-Schutz</translation>
    </message>
    <message>
        <source>Postkvantové převody ZARN jsou ve vývoji. V této verzi ještě nelze přesunout mince na postkvantovou adresu.</source>
        <translation>Post-Quanten-Überweisungen von ZARN sind in Entwicklung. Diese Version kann noch keine Münzen an eine Post-Quanten-Adresse verschieben.</translation>
    </message>
    <message>
        <source>Pokud nabídku odložíš, znovu ji otevřeš v Nastavení.</source>
        <translation>Wenn du das verschiebst, kannst du es in den Einstellungen wieder öffnen.</translation>
    </message>
    <message>
        <source>Znovu ověřit existující zálohu</source>
        <translation>Bestehende Sicherung erneut verifizieren</translation>
    </message>
    <message>
        <source>Dokončit ověření uložené zálohy</source>
        <translation>Verifizierung der gespeicherten Sicherung abschließen</translation>
    </message>
    <message>
        <source>Pro přípravu zálohy odemkni peněženku.</source>
        <translation>Entsperre das Wallet, um eine Sicherung einzurichten.</translation>
    </message>
    <message>
        <source>Toto sestavení nepodporuje přípravu postkvantové zálohy.</source>
        <translation>Dieser Build unterstützt das Einrichten einer Post-Quanten-Sicherung nicht.</translation>
    </message>
    <message>
        <source>Teď ne</source>
        <translation>Nicht jetzt</translation>
    </message>
    <message>
        <source>Zavřít</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>PostQuantumSetup</name>
    <message>
        <source>Uložit novou šifrovanou zálohu</source>
        <translation>Neue verschlüsselte Sicherung speichern</translation>
    </message>
    <message>
        <source>Postkvantová záloha ZARN (*.zarnpq)</source>
        <translation>ZARN-Post-Quanten-Sicherung (*.zarnpq)</translation>
    </message>
    <message>
        <source>Otevřít postkvantovou zálohu</source>
        <translation>Post-Quanten-Sicherung öffnen</translation>
    </message>
    <message>
        <source>Vytvoření klíče se nezdařilo.</source>
        <translation>Der Schlüssel konnte nicht erstellt werden.</translation>
    </message>
    <message>
        <source>Soubor se nepodařilo bezpečně uložit. Vyber nové prázdné umístění.</source>
        <translation>Die Datei konnte nicht sicher gespeichert werden. Wähle einen neuen, leeren Speicherort.</translation>
    </message>
    <message>
        <source>Ověření se nepodařilo uložit do této peněženky.</source>
        <translation>Das Verifizierungsergebnis konnte für dieses Wallet nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Soubor je uložený, ale místní stav se nepodařilo zapsat. Nezakládej další klíč; ověř právě uloženou zálohu.</source>
        <translation>Die Datei ist gespeichert, aber ihr lokaler Status konnte nicht gesichert werden. Erstelle keinen weiteren Schlüssel; verifiziere die eben gespeicherte Sicherung.</translation>
    </message>
    <message>
        <source>Obnova se nezdařila. Zkontroluj soubor, kód a vybranou peněženku.</source>
        <translation>Wiederherstellung fehlgeschlagen. Prüfe Datei, Code und ausgewähltes Wallet.</translation>
    </message>
    <message>
        <source>Postkvantová záloha</source>
        <translation>Post-Quanten-Sicherung</translation>
    </message>
    <message>
        <source>Uložený stav zálohy nelze bezpečně načíst. Nevytvářej nový klíč.</source>
        <translation>Der gespeicherte Sicherungsstatus kann nicht sicher gelesen werden. Erstelle keinen neuen Schlüssel.</translation>
    </message>
    <message>
        <source>Tato peněženka už má ověřenou zálohu. Můžeš znovu zkontrolovat soubor a kód.</source>
        <translation>Dieses Wallet hat bereits eine verifizierte Sicherung. Du kannst Datei und Wiederherstellungscode erneut prüfen.</translation>
    </message>
    <message>
        <source>Vytvoř samostatný klíč pro budoucí platby. K jeho obnovení budeš potřebovat šifrovaný soubor a zvlášť uložený obnovovací kód.</source>
        <translation>Erstelle einen eigenständigen Schlüssel für künftige Zahlungen. Zur Wiederherstellung brauchst du die verschlüsselte Datei und einen getrennt aufbewahrten Wiederherstellungscode.</translation>
    </message>
    <message>
        <source>Vytvořit novou zálohu</source>
        <translation>Neue Sicherung erstellen</translation>
    </message>
    <message>
        <source>Ověřit existující zálohu</source>
        <translation>Bestehende Sicherung verifizieren</translation>
    </message>
    <message>
        <source>Zapiš si celý obnovovací kód a ulož ho odděleně od souboru. Každý, kdo má obojí, může klíč obnovit.</source>
        <translation>Notiere den gesamten Wiederherstellungscode und bewahre ihn getrennt von der Datei auf. Wer beides hat, kann den Schlüssel wiederherstellen.</translation>
    </message>
    <message>
        <source>Obnovovací kód</source>
        <translation>Wiederherstellungscode</translation>
    </message>
    <message>
        <source>Uložil jsem si kód zvlášť.</source>
        <translation>Ich habe den Code getrennt aufbewahrt.</translation>
    </message>
    <message>
        <source>Uložit šifrovaný soubor</source>
        <translation>Verschlüsselte Datei speichern</translation>
    </message>
    <message>
        <source>Pro ověření obnovy vyber uložený soubor a zadej svůj kód.</source>
        <translation>Wähle die gespeicherte Datei und gib deinen Code ein, um die Wiederherstellung zu prüfen.</translation>
    </message>
    <message>
        <source>Vybrat záložní soubor</source>
        <translation>Sicherungsdatei wählen</translation>
    </message>
    <message>
        <source>Vybrat jiný soubor</source>
        <translation>Andere Datei wählen</translation>
    </message>
    <message>
        <source>Ověřit obnovení klíče</source>
        <translation>Schlüsselwiederherstellung verifizieren</translation>
    </message>
    <message>
        <source>Záloha ověřena. Obnovený klíč podepsal kontrolní zprávu. Tvoje dosavadní mince jsou stále na původních výstupech.</source>
        <translation>Sicherung verifiziert. Der wiederhergestellte Schlüssel hat eine Testnachricht signiert. Deine bisherigen Münzen liegen weiterhin in ihren ursprünglichen Ausgaben.</translation>
    </message>
    <message>
        <source>Identifikátor obnoveného klíče</source>
        <translation>Kennung des wiederhergestellten Schlüssels</translation>
    </message>
    <message>
        <source>Zavřít</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Uložit</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Název souboru</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Filtr</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Záloha je uložená v souboru %1</source>
        <translation>Die Sicherung ist in der Datei %1 gespeichert</translation>
    </message>
</context>
<context>
    <name>PostQuantumVisibility</name>
    <message>
        <source>Viditelnost částky při postkvantovém převodu</source>
        <translation>Sichtbarkeit des Betrags bei Post-Quanten-Überweisungen</translation>
    </message>
    <message>
        <source>Tato volba platí pro budoucí převody z této peněženky. Jejím uložením se nic neodesílá ani nezveřejňuje.</source>
        <translation>Diese Wahl gilt für künftige Überweisungen aus diesem Wallet. Beim Speichern werden weder Münzen gesendet noch Informationen veröffentlicht.</translation>
    </message>
    <message>
        <source>Zachovat částku soukromou</source>
        <translation>Betrag privat halten</translation>
    </message>
    <message>
        <source>Hodí se pro osobní úspory nebo výplaty. Ostatní částku na řetězci neuvidí. Dokud síť nepodporuje soukromý postkvantový převod, mince zůstanou pod dosavadní ochranou.</source>
        <translation>Geeignet für persönliche Ersparnisse oder Löhne. Andere sehen den Betrag auf der Blockchain nicht. Solange das Netz keine privaten Post-Quanten-Überweisungen unterstützt, behalten deine Münzen ihren bisherigen Schutz.</translation>
    </message>
    <message>
        <source>Povolit veřejnou částku</source>
        <translation>Öffentlichen Betrag erlauben</translation>
    </message>
    <message>
        <source>Hodí se pro sbírku nebo veřejný rozpočet. Každý si může ověřit částku a sledovat další pohyb těchto mincí. Před převodem částku ještě potvrdíš. Po zveřejnění ji už nelze skrýt.</source>
        <translation>Geeignet für eine Spendensammlung oder ein öffentliches Budget. Jeder kann den Betrag prüfen und verfolgen, wohin diese Münzen weitergehen. Du bestätigst den Betrag vor dem Senden. Einmal öffentlich, kann er nicht mehr verborgen werden.</translation>
    </message>
    <message>
        <source>Odložit rozhodnutí</source>
        <translation>Später entscheiden</translation>
    </message>
    <message>
        <source>Pro změnu volby odemkni peněženku.</source>
        <translation>Entsperre das Wallet, um diese Wahl zu ändern.</translation>
    </message>
    <message>
        <source>Volbu se nepodařilo uložit.</source>
        <translation>Deine Wahl konnte nicht gespeichert werden.</translation>
    </message>
</context>
<context>
    <name>RecoveryWords</name>
    <message>
        <source>Vložený text je na obnovovací frázi příliš dlouhý (nejvýš %1 znaků). Nech v poli jen 25 slov.</source>
        <translation>Der eingefügte Text ist für eine Wiederherstellungsphrase zu lang (höchstens %1 Zeichen). Lass nur die 25 Wörter im Feld.</translation>
    </message>
    <message>
        <source>Slovo č. %1 není ze seznamu slov obnovovací fráze. Oprav ho, ostatní slova zůstávají.</source>
        <translation>Wort Nr. %1 steht nicht in der Wortliste der Wiederherstellungsphrase. Korrigiere es, die anderen Wörter bleiben erhalten.</translation>
    </message>
    <message>
        <source>Obnovovací fráze má 25 slov, zadaných je %1. Doplň nebo oprav je, nic se nesmazalo.</source>
        <translation>Eine Wiederherstellungsphrase hat 25 Wörter, eingegeben wurden %1. Ergänze oder korrigiere sie, nichts wurde gelöscht.</translation>
    </message>
</context>
<context>
    <name>Runtime</name>
    <message>
        <source>Zadaná hesla se neshodují.</source>
        <translation>Die Passwörter stimmen nicht überein.</translation>
    </message>
    <message>
        <source>Zadej obnovovací frázi.</source>
        <translation>Gib die Wiederherstellungsphrase ein.</translation>
    </message>
    <message>
        <source>Zadané údaje se při opakování neshodují.</source>
        <translation>Die wiederholten Eingaben stimmen nicht überein.</translation>
    </message>
    <message>
        <source>Připojuji se k poolu…</source>
        <translation>Verbinde mit dem Pool…</translation>
    </message>
    <message>
        <source>V cestě ti stojí peklo. Obnovuji spojení…</source>
        <translation>Die Hölle steht dir im Weg. Verbinde neu…</translation>
    </message>
    <message>
        <source>Těžba běží</source>
        <translation>Mining läuft</translation>
    </message>
    <message>
        <source>Přihlašuji miner do poolu…</source>
        <translation>Melde den Miner beim Pool an…</translation>
    </message>
    <message>
        <source>Pool poslal neplatnou odpověď.</source>
        <translation>Der Pool hat eine ungültige Antwort gesendet.</translation>
    </message>
    <message>
        <source>Podíl odmítnut.</source>
        <translation>Share abgelehnt.</translation>
    </message>
    <message>
        <source>Pool odmítl požadavek.</source>
        <translation>Der Pool hat die Anfrage abgelehnt.</translation>
    </message>
    <message>
        <source>Pool nevrátil worker ID.</source>
        <translation>Der Pool hat keine Worker-ID zurückgegeben.</translation>
    </message>
    <message>
        <source>Podíl přijat.</source>
        <translation>Share akzeptiert.</translation>
    </message>
    <message>
        <source>Pool poslal neplatný mining job.</source>
        <translation>Der Pool hat einen ungültigen Mining-Job gesendet.</translation>
    </message>
    <message>
        <source>Nedostatek paměti pro těžbu.</source>
        <translation>Nicht genug Speicher für das Mining.</translation>
    </message>
    <message>
        <source>Příprava RandomX selhala.</source>
        <translation>Die RandomX-Vorbereitung ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>RandomX VM se nepodařilo vytvořit.</source>
        <translation>Die RandomX-VM konnte nicht erstellt werden.</translation>
    </message>
    <message>
        <source>Výkon byl snížen kvůli teplotě.</source>
        <translation>Die Leistung wurde wegen Hitze reduziert.</translation>
    </message>
    <message>
        <source>Těžba zastavena.</source>
        <translation>Mining beendet.</translation>
    </message>
    <message>
        <source>Habemus blok! I viděl uzel, že hash je dobrý.</source>
        <translation>Habemus Block! Und der Knoten sah, dass der Hash gut war.</translation>
    </message>
    <message>
        <source>Tři králové přinesli své dary.</source>
        <translation>Die Heiligen Drei Könige haben ihre Gaben gebracht.</translation>
    </message>
    <message>
        <source>Padl ti anděl.</source>
        <translation>Dir ist ein Engel zugefallen.</translation>
    </message>
    <message>
        <source>Pool poslal nepodporovaný algoritmus.</source>
        <translation>Der Pool hat einen nicht unterstützten Algorithmus gesendet.</translation>
    </message>
    <message>
        <source>Pool poslal nulový target.</source>
        <translation>Der Pool hat ein Null-Target gesendet.</translation>
    </message>
    <message>
        <source>Údaje o dostupné paměti nejsou k dispozici. Těžba se nespustila.</source>
        <translation>Angaben zum verfügbaren Speicher fehlen. Das Mining wurde nicht gestartet.</translation>
    </message>
    <message>
        <source>Android hlásí nedostatek paměti. Těžba je zastavena.</source>
        <translation>Android meldet Speicherknappheit. Das Mining ist gestoppt.</translation>
    </message>
    <message>
        <source>Pro RandomX nezbývá dost paměti s rezervou pro systém.</source>
        <translation>Für RandomX bleibt mit einer Systemreserve nicht genug Speicher.</translation>
    </message>
    <message>
        <source>Android hlásí silné přehřívání. Těžba je zastavena.</source>
        <translation>Android meldet starke Überhitzung. Das Mining ist gestoppt.</translation>
    </message>
    <message>
        <source>Pro celý dataset nezbývá dost paměti. Používám light režim.</source>
        <translation>Für den vollen Datensatz ist nicht genug Speicher frei. Verwende den Light-Modus.</translation>
    </message>
    <message>
        <source>Android omezuje výkon kvůli teplotě. Používám light režim při 25 %.</source>
        <translation>Android drosselt die Leistung wegen Hitze. Verwende den Light-Modus mit 25 %.</translation>
    </message>
    <message>
        <source>Pro tuto relaci zůstává bezpečnější light režim.</source>
        <translation>Für diese Sitzung bleibt der sicherere Light-Modus aktiv.</translation>
    </message>
    <message>
        <source>Příprava RandomX selhala; paměť byla uvolněna.</source>
        <translation>Die RandomX-Vorbereitung ist fehlgeschlagen; der Speicher wurde freigegeben.</translation>
    </message>
    <message>
        <source>Připravuji RandomX cache…</source>
        <translation>Bereite den RandomX-Cache vor…</translation>
    </message>
    <message>
        <source>RandomX cache se nepodařilo vytvořit.</source>
        <translation>Der RandomX-Cache konnte nicht erstellt werden.</translation>
    </message>
    <message>
        <source>Parametry RandomX datasetu neodpovídají rx/0.</source>
        <translation>Die Parameter des RandomX-Datensatzes entsprechen nicht rx/0.</translation>
    </message>
    <message>
        <source>Připravuji celý RandomX dataset…</source>
        <translation>Bereite den vollen RandomX-Datensatz vor…</translation>
    </message>
    <message>
        <source>JIT není dostupné. Používám interpretovaný výpočet.</source>
        <translation>JIT ist nicht verfügbar. Verwende den Interpreter.</translation>
    </message>
    <message>
        <source>RandomX je připraven.</source>
        <translation>RandomX ist bereit.</translation>
    </message>
    <message>
        <source>Pool zadává příliš snadnou práci: posílám mu nejvýše 8 podílů za sekundu, ostatní zahazuji.</source>
        <translation>Der Pool vergibt viel zu leichte Arbeit: Er erhält höchstens 8 Shares pro Sekunde, der Rest wird verworfen.</translation>
    </message>
    <message>
        <source>Podíly přijaty.</source>
        <translation>Shares akzeptiert.</translation>
    </message>
    <message>
        <source>Podíly odmítnuty.</source>
        <translation>Shares abgelehnt.</translation>
    </message>
</context>
<context>
    <name>SettingsPage</name>
    <message>
        <source>Postkvantová ochrana</source>
        <translation>Post-Quanten-Schutz</translation>
    </message>
    <message>
        <source>Aktualizace peněženky</source>
        <translation>Wallet-Updates</translation>
    </message>
    <message>
        <source>Nainstalovaná verze %1</source>
        <translation>Installierte Version %1</translation>
    </message>
    <message>
        <source>Automaticky hledat aktualizace</source>
        <translation>Automatisch nach Updates suchen</translation>
    </message>
    <message>
        <source>Spustit peněženku se systémem</source>
        <translation>Wallet bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>Spustit těžbu po startu peněženky</source>
        <translation>Mining beim Start der Wallet beginnen</translation>
    </message>
    <message>
        <source>Vlastní ZARN uzel</source>
        <translation>Eigener ZARN-Knoten</translation>
    </message>
    <message>
        <source>Reklamy</source>
        <translation>Werbung</translation>
    </message>
    <message>
        <source>Jazyk</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Připomínat při otevření peněženky</source>
        <translation>Beim Öffnen des Wallets erinnern</translation>
    </message>
    <message>
        <source>Těžba se spustí i se zamčenou peněženkou. Použije uloženou veřejnou adresu.</source>
        <translation>Das Mining startet auch bei gesperrter Wallet. Es verwendet die gespeicherte öffentliche Adresse.</translation>
    </message>
    <message>
        <source>Odemkni peněženku jednou, aby se uložila její veřejná adresa pro těžbu.</source>
        <translation>Entsperre die Wallet einmal, damit ihre öffentliche Mining-Adresse gespeichert wird.</translation>
    </message>
    <message>
        <source>Oznámení a zvuky</source>
        <translation>Benachrichtigungen und Töne</translation>
    </message>
    <message>
        <source>Upozornit na příchozí platbu</source>
        <translation>Bei eingehenden Zahlungen benachrichtigen</translation>
    </message>
    <message>
        <source>Zvuk oznámení</source>
        <translation>Benachrichtigungston</translation>
    </message>
    <message>
        <source>Vybrat vlastní zvuk</source>
        <translation>Eigene Tondatei wählen</translation>
    </message>
    <message>
        <source>Vybraný zvuk: vlastní soubor</source>
        <translation>Gewählter Ton: eigene Datei</translation>
    </message>
    <message>
        <source>Vybraný zvuk: ZARN</source>
        <translation>Gewählter Ton: ZARN</translation>
    </message>
    <message>
        <source>Použít zvuk ZARN</source>
        <translation>ZARN-Ton verwenden</translation>
    </message>
    <message>
        <source>Vyzkoušet oznámení</source>
        <translation>Benachrichtigung testen</translation>
    </message>
    <message>
        <source>Oznámení jsou zobrazena v otevřené desktopové aplikaci. Po ukončení peněženky nejsou doručována.</source>
        <translation>Benachrichtigungen erscheinen in der laufenden Desktop-App. Nach dem Beenden der Wallet werden sie nicht zugestellt.</translation>
    </message>
    <message>
        <source>Zvuk (*.wav *.mp3 *.ogg *.flac *.m4a)</source>
        <translation>Audio (*.wav *.mp3 *.ogg *.flac *.m4a)</translation>
    </message>
    <message>
        <source>Automaticky hledat a stahovat aktualizace</source>
        <translation>Automatisch nach Updates suchen und sie herunterladen</translation>
    </message>
    <message>
        <source>Automaticky přehrát zvuk nové platby</source>
        <translation>Ton neuer Zahlungen automatisch abspielen</translation>
    </message>
    <message>
        <source>Povolit snímky obrazovky</source>
        <translation>Bildschirmfotos erlauben</translation>
    </message>
    <message>
        <source>Zkontrolovat aktualizace</source>
        <translation>Nach Updates suchen</translation>
    </message>
    <message>
        <source>Je dostupná verze %1.</source>
        <translation>Version %1 ist verfügbar.</translation>
    </message>
    <message>
        <source>Otevřít oficiální stažení</source>
        <translation>Offizielle Downloads öffnen</translation>
    </message>
    <message>
        <source>Nainstalovat ověřenou aktualizaci</source>
        <translation>Geprüftes Update installieren</translation>
    </message>
    <message>
        <source>Stáhnout ověřenou aktualizaci</source>
        <translation>Geprüftes Update herunterladen</translation>
    </message>
</context>
<context>
    <name>StakingPage</name>
    <message>
        <source>Aktivace stakingu od bloku %1</source>
        <translation>Staking wird ab Block %1 aktiviert</translation>
    </message>
    <message>
        <source>Výška hlavní sítě zatím není dostupná.</source>
        <translation>Die Höhe des Hauptnetzes ist noch nicht verfügbar.</translation>
    </message>
    <message>
        <source>Do aktivace zbývá bloků %1.</source>
        <translation>Blöcke bis zur Aktivierung: %1.</translation>
    </message>
    <message>
        <source>Počkej na dosynchronizování peněženky.</source>
        <translation>Warte, bis das Wallet synchronisiert ist.</translation>
    </message>
    <message>
        <source>Staking je aktivní.</source>
        <translation>Staking ist aktiv.</translation>
    </message>
    <message>
        <source>Načti vklady a ověř dostupnost stakingu.</source>
        <translation>Lade deine Einlagen, um die Verfügbarkeit von Staking zu prüfen.</translation>
    </message>
    <message>
        <source>Načíst moje vklady</source>
        <translation>Meine Einlagen laden</translation>
    </message>
    <message>
        <source>Nejprve dokonči rozpracovanou platbu v kapitole Odeslat.</source>
        <translation>Schließe zuerst die offene Zahlung im Kapitel Senden ab.</translation>
    </message>
    <message>
        <source>Nový vklad</source>
        <translation>Neue Einlage</translation>
    </message>
    <message>
        <source>Částka v ZARN</source>
        <translation>Betrag in ZARN</translation>
    </message>
    <message>
        <source>Doba vkladu · %1 dní</source>
        <translation>Laufzeit · %1 Tage</translation>
    </message>
    <message>
        <source>Doba vkladu</source>
        <translation>Laufzeit</translation>
    </message>
    <message>
        <source>Zkontrolovat vklad</source>
        <translation>Einlage prüfen</translation>
    </message>
    <message>
        <source>Moje vklady</source>
        <translation>Meine Einlagen</translation>
    </message>
    <message>
        <source>Zatím nemáš žádný vklad.</source>
        <translation>Du hast noch keine Einlage.</translation>
    </message>
    <message>
        <source>%1 ZARN · %2 dní</source>
        <translation>%1 ZARN · %2 Tage</translation>
    </message>
    <message>
        <source>Vybráno</source>
        <translation>Abgehoben</translation>
    </message>
    <message>
        <source>Zkontrolovat výběr</source>
        <translation>Abhebung prüfen</translation>
    </message>
    <message>
        <source>Vklad · %1 ZARN na %2 dní</source>
        <translation>Einlage · %1 ZARN für %2 Tage</translation>
    </message>
    <message>
        <source>Výběr vkladu · jistina %1 ZARN</source>
        <translation>Abhebung der Einlage · Kapital %1 ZARN</translation>
    </message>
    <message>
        <source>Síťový poplatek · %1 ZARN</source>
        <translation>Netzwerkgebühr · %1 ZARN</translation>
    </message>
    <message>
        <source>Při výběru před koncem sjednané doby se odměna nevyplatí.</source>
        <translation>Bei einer Abhebung vor Ende der vereinbarten Laufzeit wird keine Belohnung ausgezahlt.</translation>
    </message>
    <message>
        <source>Zopakovat předání transakce</source>
        <translation>Transaktion erneut übermitteln</translation>
    </message>
    <message>
        <source>Potvrdit a odeslat</source>
        <translation>Bestätigen und senden</translation>
    </message>
    <message>
        <source>Zrušit</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Vklad odeslán. Mezi vklady se objeví po potvrzení v bloku.
ID transakce %1</source>
        <translation>Einlage gesendet. Sie erscheint unter deinen Einlagen, sobald sie in einem Block bestätigt ist.
Transaktions-ID %1</translation>
    </message>
</context>
<context>
    <name>TamrAmount</name>
    <message>
        <source>Částka „%1“ může znamenat %2 ZARN, nebo %3 ZARN. Napiš ji znovu: desetinná místa odděl znakem „%4“ a tisíce neodděluj.</source>
        <translation>Der Betrag „%1“ kann %2 ZARN oder %3 ZARN bedeuten. Gib ihn erneut ein: Dezimalstellen mit „%4“ abtrennen und Tausender nicht gruppieren.</translation>
    </message>
    <message>
        <source>Částku „%1“ nelze přijmout: desetinná místa odděl znakem „%2“. Myslíš %3 ZARN?</source>
        <translation>Der Betrag „%1“ kann nicht angenommen werden: Dezimalstellen mit „%2“ abtrennen. Meinst du %3 ZARN?</translation>
    </message>
    <message>
        <source>Částku „%1“ nelze přijmout: tisíce neodděluj mezerou ani tečkou či čárkou. Myslíš %2 ZARN?</source>
        <translation>Der Betrag „%1“ kann nicht angenommen werden: Tausender nicht mit Leerzeichen, Punkt oder Komma trennen. Meinst du %2 ZARN?</translation>
    </message>
</context>
<context>
    <name>Wallet</name>
    <message>
        <source>Zvuk může trvat nejvýše 30 sekund.</source>
        <translation>Audio darf höchstens 30 Sekunden dauern.</translation>
    </message>
    <message>
        <source>Nahrávku se nepodařilo uložit.</source>
        <translation>Die Aufnahme konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Nahrávku se nepodařilo přehrát.</source>
        <translation>Die Aufnahme konnte nicht abgespielt werden.</translation>
    </message>
    <message>
        <source>Nepodařilo se vytvořit dočasný adresář pro zvuk.</source>
        <translation>Ein temporärer Ordner für Audio konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Povol přístup k mikrofonu v nastavení systému.</source>
        <translation>Erlaube den Zugriff auf das Mikrofon in den Systemeinstellungen.</translation>
    </message>
    <message>
        <source>Systém nenašel dostupný mikrofon.</source>
        <translation>Es ist kein Mikrofon verfügbar.</translation>
    </message>
    <message>
        <source>Systém nemá dostupný kodek Opus ani AAC.</source>
        <translation>Das System hat weder einen Opus- noch einen AAC-Codec.</translation>
    </message>
    <message>
        <source>Nahrávka je prázdná nebo překročila velikostní limit.</source>
        <translation>Die Aufnahme ist leer oder überschreitet die Größengrenze.</translation>
    </message>
    <message>
        <source>Vyber místní MP3 soubor.</source>
        <translation>Wähle eine lokale MP3-Datei.</translation>
    </message>
    <message>
        <source>MP3 soubor nelze otevřít.</source>
        <translation>Die MP3-Datei kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>MP3 musí být platná nahrávka do 30 sekund a 512 kB.</source>
        <translation>MP3 muss eine gültige Aufnahme von höchstens 30 Sekunden und 512 kB sein.</translation>
    </message>
    <message>
        <source>MP3 soubor se nepodařilo přiložit.</source>
        <translation>Die MP3-Datei konnte nicht angehängt werden.</translation>
    </message>
    <message>
        <source>Nahrávku se nepodařilo uložit k přehrání.</source>
        <translation>Die Aufnahme konnte nicht zur Wiedergabe gespeichert werden.</translation>
    </message>
    <message>
        <source>Zadej adresu příjemce pro koncept.</source>
        <translation>Gib eine Empfängeradresse für den Entwurf ein.</translation>
    </message>
    <message>
        <source>Poznámka může mít nejvýše 280 znaků.</source>
        <translation>Die Notiz darf höchstens 280 Zeichen enthalten.</translation>
    </message>
    <message>
        <source>Zadej částku s nejvýše osmi desetinnými místy.</source>
        <translation>Gib einen Betrag mit höchstens acht Dezimalstellen ein.</translation>
    </message>
    <message>
        <source>Částka překračuje rozsah peněženky.</source>
        <translation>Der Betrag überschreitet den unterstützten Bereich der Wallet.</translation>
    </message>
    <message>
        <source>Zadej kladnou částku.</source>
        <translation>Gib einen positiven Betrag ein.</translation>
    </message>
    <message>
        <source>Nahrávání se zastavilo: nahrávka dosáhla nejvyšší délky 30 sekund.</source>
        <translation>Aufnahme beendet: Die Aufnahme hat die Höchstlänge von 30 Sekunden erreicht.</translation>
    </message>
    <message>
        <source>Zvuk nejde nahrát ani přehrát: vedle programu chybí jeho zvukový modul.</source>
        <translation>Ton kann weder aufgenommen noch abgespielt werden: Das Tonmodul fehlt im Ordner des Programms.</translation>
    </message>
</context>
<context>
    <name>WalletAds</name>
    <message>
        <source>Ověř odměnu, denní limit a dvoupísmenný kód země.</source>
        <translation>Prüfe die Belohnung, das Tageslimit und den zweibuchstabigen Ländercode.</translation>
    </message>
    <message>
        <source>Nabídka pro příjem reklam byla uložena.</source>
        <translation>Anzeigeneinstellungen gespeichert.</translation>
    </message>
    <message>
        <source>Denní limit reklam je vyčerpán.</source>
        <translation>Tägliches Anzeigenlimit erreicht.</translation>
    </message>
    <message>
        <source>Katalog reklam ZARN teď není dostupný.</source>
        <translation>Der ZARN-Anzeigenkatalog ist derzeit nicht verfügbar.</translation>
    </message>
    <message>
        <source>Katalog reklam ZARN nelze načíst.</source>
        <translation>Der ZARN-Anzeigenkatalog konnte nicht geladen werden.</translation>
    </message>
    <message>
        <source>Pro tvoje nastavení teď není schválená kampaň.</source>
        <translation>Derzeit passt keine genehmigte Kampagne zu deinen Einstellungen.</translation>
    </message>
    <message>
        <source>Odkaz kampaně se nepodařilo otevřít v prohlížeči.</source>
        <translation>Der Link der Kampagne konnte in keinem Browser geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>WalletBooks</name>
    <message>
        <source>Seznam peněženek se nepodařilo ověřit.</source>
        <translation>Die Wallet-Liste konnte nicht geprüft werden.</translation>
    </message>
    <message>
        <source>Nejdřív dokonči nebo zruš rozpracovanou platbu.</source>
        <translation>Schließe zuerst die laufende Zahlung ab oder brich sie ab.</translation>
    </message>
    <message>
        <source>Výběr peněženky se nepodařilo uložit.</source>
        <translation>Die Wallet-Auswahl konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Vybraná peněženka je připravená k odemčení.</source>
        <translation>Die gewählte Wallet ist bereit zum Entsperren.</translation>
    </message>
    <message>
        <source>Zkontroluj heslo peněženky.</source>
        <translation>Prüfe das Wallet-Passwort.</translation>
    </message>
    <message>
        <source>Zadej všech 25 slov nativní zálohy ve správném pořadí.</source>
        <translation type="vanished">Gib alle 25 Wörter der nativen Sicherung in der richtigen Reihenfolge ein.</translation>
    </message>
    <message>
        <source>Vyber záložní soubor a zadej vlastní slova.</source>
        <translation>Wähle die Sicherungsdatei und gib deine eigenen Wörter ein.</translation>
    </message>
    <message>
        <source>Vyber záložní soubor mimo složku peněženky.</source>
        <translation>Wähle eine Sicherungsdatei außerhalb des Wallet-Ordners.</translation>
    </message>
    <message>
        <source>Pro novou peněženku nelze vytvořit složku.</source>
        <translation>Für die neue Wallet kann kein Ordner angelegt werden.</translation>
    </message>
    <message>
        <source>Připravuji peněženku…</source>
        <translation>Wallet wird vorbereitet…</translation>
    </message>
    <message>
        <source>Záložní soubor se nepodařilo načíst.</source>
        <translation>Die Sicherungsdatei konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Místní jádro se nepodařilo otevřít.</source>
        <translation>Der lokale Kern konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Jádro odmítlo operaci. Zkontroluj slova a vybranou zálohu.</source>
        <translation>Der Kern hat den Vorgang abgelehnt. Prüfe die Wörter und die gewählte Sicherung.</translation>
    </message>
    <message>
        <source>Jádro nevrátilo nativní adresu ZARN.</source>
        <translation>Der Kern hat keine native ZARN-Adresse geliefert.</translation>
    </message>
    <message>
        <source>Tuto adresu už máš mezi uloženými peněženkami.</source>
        <translation>Diese Adresse ist bereits unter deinen gespeicherten Wallets.</translation>
    </message>
    <message>
        <source>Záloha neobsahuje nativní peněženku s 25 slovy.</source>
        <translation>Die Sicherung enthält keine native Wallet mit 25 Wörtern.</translation>
    </message>
    <message>
        <source>Uložení a kontrola záložního souboru se nezdařily.</source>
        <translation>Speichern und Prüfen der Sicherungsdatei sind fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Ověření nové peněženky selhalo.</source>
        <translation>Die Prüfung der neuen Wallet ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Stav původní peněženky se změnil. Otevři ji a zkus to znovu.</source>
        <translation>Der Zustand der ursprünglichen Wallet hat sich geändert. Öffne sie und versuche es erneut.</translation>
    </message>
    <message>
        <source>Nová peněženka je vybraná.</source>
        <translation>Die neue Wallet ist ausgewählt.</translation>
    </message>
    <message>
        <source>Jádro slova nepřijalo. Zkontroluj všechna slova i jejich pořadí.</source>
        <translation>Der Kern hat die Wörter nicht angenommen. Prüfe alle Wörter und ihre Reihenfolge.</translation>
    </message>
    <message>
        <source>Síť ZARN teď není dostupná, a tak novou peněženku nelze bezpečně založit. Zkus to znovu, až bude spojení.</source>
        <translation>Das ZARN-Netz ist gerade nicht erreichbar, daher kann keine neue Wallet sicher angelegt werden. Versuche es erneut, sobald die Verbindung besteht.</translation>
    </message>
</context>
<context>
    <name>WalletUpdates</name>
    <message>
        <source>Pro tuto platformu není dostupný kanál aktualizací.</source>
        <translation>Für diese Plattform sind keine Updates verfügbar.</translation>
    </message>
    <message>
        <source>Kontroluji aktualizace…</source>
        <translation>Suche nach Updates…</translation>
    </message>
    <message>
        <source>Vydání se nepodařilo ověřit. Zkus to znovu.</source>
        <translation>Die Veröffentlichung konnte nicht geprüft werden. Versuche es erneut.</translation>
    </message>
    <message>
        <source>Novější verze peněženky není dostupná.</source>
        <translation>Es ist keine neuere Wallet-Version verfügbar.</translation>
    </message>
    <message>
        <source>Stránku vydání se nepodařilo otevřít.</source>
        <translation>Die Release-Seite konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Ověřená aktualizace je připravena.</source>
        <translation>Das geprüfte Update ist bereit.</translation>
    </message>
    <message>
        <source>Stažení nebo ověření podpisu aktualizace selhalo.</source>
        <translation>Der Download oder die Signaturprüfung des Updates ist fehlgeschlagen.</translation>
    </message>
</context>
<context>
    <name>ZarnNodeHost</name>
    <message>
        <source>Zadej port 1024–65535 a nejvýše 16 adres uzlů.</source>
        <translation>Gib einen Port 1024–65535 und höchstens 16 Knotenadressen ein.</translation>
    </message>
    <message>
        <source>Každý uzel musí mít úplnou HTTP nebo HTTPS adresu bez hesla a fragmentu.</source>
        <translation>Jeder Knoten braucht eine vollständige HTTP- oder HTTPS-Adresse ohne Passwort und Fragment.</translation>
    </message>
    <message>
        <source>Ulož 1 až 16 známých ZARN peer adres.</source>
        <translation>Speichere 1 bis 16 bekannte ZARN-Peer-Adressen.</translation>
    </message>
    <message>
        <source>Ověřený uzel je připravený ke spuštění.</source>
        <translation>Der geprüfte Knoten ist startbereit.</translation>
    </message>
    <message>
        <source>Vlastní ZARN uzel ještě není nainstalovaný.</source>
        <translation>Der eigene ZARN-Knoten ist noch nicht installiert.</translation>
    </message>
    <message>
        <source>Pro tento systém zatím není ověřený ZARN uzel.</source>
        <translation>Für dieses System gibt es noch keinen geprüften ZARN-Knoten.</translation>
    </message>
    <message>
        <source>Uložený balík uzlu neprošel kontrolou. Stahuji ověřenou náhradu…</source>
        <translation>Das gespeicherte Knotenpaket hat die Prüfung nicht bestanden. Lade einen geprüften Ersatz herunter…</translation>
    </message>
    <message>
        <source>Instalace uzlu byla zastavena před aktivací.</source>
        <translation>Die Knoteninstallation wurde vor der Aktivierung angehalten.</translation>
    </message>
    <message>
        <source>Vlastní uzel je vypnutý. Automatické spuštění uzlu je vypnuté.</source>
        <translation>Der eigene Knoten ist aus. Der automatische Start des Knotens ist aus.</translation>
    </message>
    <message>
        <source>Automatické spuštění uzlu se nepodařilo uložit.</source>
        <translation>Der automatische Start des Knotens konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Uzel běží. Ověřuji ZARN síť a místní spojení…</source>
        <translation>Der Knoten läuft. Prüfe das ZARN-Netz und die lokale Verbindung…</translation>
    </message>
    <message>
        <source>Vlastní uzel je vypnutý.</source>
        <translation>Der eigene Knoten ist aus.</translation>
    </message>
    <message>
        <source>Nové vydání uzlu se nepodařilo ověřit při spuštění.</source>
        <translation>Die neue Knotenversion konnte beim Start nicht geprüft werden.</translation>
    </message>
    <message>
        <source>Uzel se nepodařilo spustit: %1</source>
        <translation>Der Knoten konnte nicht gestartet werden: %1</translation>
    </message>
    <message>
        <source>Uzel se přerušil. Za %1 s jej automaticky spustím znovu.</source>
        <translation>Der Knoten wurde unterbrochen. Er startet in %1 s automatisch neu.</translation>
    </message>
    <message>
        <source>Vlastní uzel je ověřený a synchronizovaný. Peněženka používá místní spojení.</source>
        <translation type="vanished">Der eigene Knoten ist geprüft und synchronisiert. Die Wallet nutzt die lokale Verbindung.</translation>
    </message>
    <message>
        <source>Uzel se synchronizuje s ostatními ZARN uzly…</source>
        <translation>Der Knoten synchronisiert sich mit anderen ZARN-Knoten…</translation>
    </message>
    <message>
        <source>Nastavení ostatních uzlů se nepodařilo uložit.</source>
        <translation>Die Einstellungen der anderen Knoten konnten nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Adresář pro uzel nelze vytvořit.</source>
        <translation>Der Ordner für den Knoten kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Uzel právě instaluje jiná spuštěná peněženka.</source>
        <translation>Eine andere laufende Wallet installiert gerade den Knoten.</translation>
    </message>
    <message>
        <source>Hledám podepsané vydání ZARN uzlu na GitHubu…</source>
        <translation>Suche nach einer signierten ZARN-Knotenversion auf GitHub…</translation>
    </message>
    <message>
        <source>Seznam uzlů z GitHubu se nepodařilo načíst. Stávající uzel zůstává zachován.</source>
        <translation>Die Knotenliste konnte nicht von GitHub geladen werden. Der vorhandene Knoten bleibt erhalten.</translation>
    </message>
    <message>
        <source>Dočasný adresář pro stažení nelze vytvořit.</source>
        <translation>Der temporäre Download-Ordner kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Stahuji ověřený ZARN uzel…</source>
        <translation>Lade den geprüften ZARN-Knoten herunter…</translation>
    </message>
    <message>
        <source>Stažení uzlu není úplné nebo nesouhlasí podepsaný kontrolní součet.</source>
        <translation>Der Knoten-Download ist unvollständig oder passt nicht zur signierten Prüfsumme.</translation>
    </message>
    <message>
        <source>Ověřený balík uzlu nelze uložit.</source>
        <translation>Das geprüfte Knotenpaket kann nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Poškozený balík uzlu se nepodařilo bezpečně nahradit ověřenou kopií.</source>
        <translation>Das beschädigte Knotenpaket konnte nicht sicher durch eine geprüfte Kopie ersetzt werden.</translation>
    </message>
    <message>
        <source>Balík uzlu nelze zkopírovat do instalačního adresáře.</source>
        <translation>Das Knotenpaket kann nicht in den Installationsordner kopiert werden.</translation>
    </message>
    <message>
        <source>Ověřenou instalaci uzlu se nepodařilo dokončit.</source>
        <translation>Die geprüfte Knoteninstallation konnte nicht abgeschlossen werden.</translation>
    </message>
    <message>
        <source>Podpis a kontrolní součet uzlu byly ověřeny.</source>
        <translation>Signatur und Prüfsumme des Knotens wurden geprüft.</translation>
    </message>
    <message>
        <source> Předchozí ověřená verze zůstává zachována.</source>
        <translation> Die vorherige geprüfte Version bleibt erhalten.</translation>
    </message>
    <message>
        <source>V systému chybí nástroj tar potřebný pro rozbalení ověřeného uzlu.</source>
        <translation type="vanished">Dem System fehlt das Werkzeug tar, das zum Entpacken des geprüften Knotens nötig ist.</translation>
    </message>
    <message>
        <source>Kontroluji soubory uzlu a kompatibilitu systému…</source>
        <translation>Prüfe die Dateien des Knotens und die Systemkompatibilität…</translation>
    </message>
    <message>
        <source>Pracovní adresář uzlu nelze vytvořit.</source>
        <translation>Der Arbeitsordner des Knotens kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Ověřený archiv uzlu nelze přečíst.</source>
        <translation>Das geprüfte Knotenarchiv kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Archiv uzlu obsahuje nepovolené cesty nebo odkazy.</source>
        <translation>Das Knotenarchiv enthält unzulässige Pfade oder Verweise.</translation>
    </message>
    <message>
        <source>Ověřený archiv uzlu se nepodařilo rozbalit.</source>
        <translation>Das geprüfte Knotenarchiv konnte nicht entpackt werden.</translation>
    </message>
    <message>
        <source>Rozbalený uzel obsahuje nepovolené soubory.</source>
        <translation>Der entpackte Knoten enthält unzulässige Dateien.</translation>
    </message>
    <message>
        <source>Spustitelný soubor uzlu neodpovídá podepsanému vydání.</source>
        <translation>Die ausführbare Datei des Knotens entspricht nicht der signierten Version.</translation>
    </message>
    <message>
        <source>Uzel nelze připravit ke spuštění.</source>
        <translation>Der Knoten kann nicht zum Start vorbereitet werden.</translation>
    </message>
    <message>
        <source>Stažený uzel tento systém nepodporuje. Peněženka zůstává dostupná.</source>
        <translation>Der heruntergeladene Knoten unterstützt dieses System nicht. Die Wallet bleibt verfügbar.</translation>
    </message>
    <message>
        <source> Aktuální linuxový balík vyžaduje glibc 2.38 a Boost 1.83.</source>
        <translation> Das aktuelle Linux-Paket benötigt glibc 2.38 und Boost 1.83.</translation>
    </message>
    <message>
        <source>Datový adresář uzlu nelze vytvořit.</source>
        <translation>Der Datenordner des Knotens kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Datový adresář patří jiné síti. Nebyl změněn.</source>
        <translation>Der Datenordner gehört zu einem anderen Netz. Er wurde nicht verändert.</translation>
    </message>
    <message>
        <source>Datový adresář není prázdný nebo jej nelze označit jako ZARN mainnet.</source>
        <translation>Der Datenordner ist nicht leer oder kann nicht als ZARN-Mainnet markiert werden.</translation>
    </message>
    <message>
        <source>Volné místní porty uzlu nelze rezervovat.</source>
        <translation>Freie lokale Ports für den Knoten können nicht reserviert werden.</translation>
    </message>
    <message>
        <source>Spouštím vlastní ZARN uzel…</source>
        <translation>Starte den eigenen ZARN-Knoten…</translation>
    </message>
    <message>
        <source>Místní uzel hlásí jinou síť nebo pravidla. Platby přes něj jsou blokované.</source>
        <translation>Der lokale Knoten meldet ein anderes Netz oder andere Regeln. Zahlungen über ihn sind gesperrt.</translation>
    </message>
    <message>
        <source>Čekám na místní ZARN uzel…</source>
        <translation>Warte auf den lokalen ZARN-Knoten…</translation>
    </message>
    <message>
        <source>Ověřenou aktivní verzi uzlu nelze uložit.</source>
        <translation>Die geprüfte aktive Knotenversion kann nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>ZARN síť ověřena. Synchronizuji úplná kola s ostatními uzly…</source>
        <translation>ZARN-Netz geprüft. Synchronisiere vollständige Runden mit anderen Knoten…</translation>
    </message>
    <message>
        <source>Genesis místního uzlu nesouhlasí s ZARN mainnet. Uzel nebude použit.</source>
        <translation>Die Genesis des lokalen Knotens stimmt nicht mit dem ZARN-Mainnet überein. Der Knoten wird nicht verwendet.</translation>
    </message>
    <message>
        <source>Ukončuji uzel, který zůstal po předchozím běhu peněženky…</source>
        <translation>Beende den Knoten, der von einem früheren Lauf der Wallet übrig geblieben ist…</translation>
    </message>
    <message>
        <source>Uzel, který zůstal po předchozím běhu peněženky, nelze ukončit.</source>
        <translation>Der von einem früheren Lauf der Wallet übrig gebliebene Knoten lässt sich nicht beenden.</translation>
    </message>
    <message>
        <source>Tento uzel už běží v jiné spuštěné peněžence.</source>
        <translation>Dieser Knoten läuft bereits in einer anderen laufenden Wallet.</translation>
    </message>
    <message>
        <source>Vlastní uzel je ověřený a synchronizovaný.</source>
        <translation>Der eigene Knoten ist verifiziert und synchronisiert.</translation>
    </message>
    <message>
        <source>Podepsaný seznam uzlů nelze ověřit.</source>
        <translation>Die signierte Knotenliste lässt sich nicht prüfen.</translation>
    </message>
    <message>
        <source>Podpis vydavatele ZARN uzlu není platný.</source>
        <translation>Die Signatur des Herausgebers des ZARN-Knotens ist ungültig.</translation>
    </message>
    <message>
        <source>Vydání uzlu není kompatibilní s touto ZARN sítí nebo by snížilo verzi.</source>
        <translation>Die Knotenversion passt nicht zu diesem ZARN-Netz oder würde die Version senken.</translation>
    </message>
    <message>
        <source>Platnost podepsaného seznamu uzlů vypršela. Nainstalovaný uzel zůstává zachován.</source>
        <translation>Die signierte Knotenliste ist abgelaufen. Der installierte Knoten bleibt erhalten.</translation>
    </message>
    <message>
        <source>Pro tento systém zatím není ověřený balík uzlu.</source>
        <translation>Für dieses System gibt es noch kein geprüftes Knotenpaket.</translation>
    </message>
    <message>
        <source>Balík uzlu má neplatný název, velikost nebo kontrolní součet.</source>
        <translation>Das Knotenpaket hat einen ungültigen Namen, eine ungültige Größe oder Prüfsumme.</translation>
    </message>
    <message>
        <source>Archiv uzlu má příliš mnoho souborů a složek.</source>
        <translation>Das Knotenarchiv enthält zu viele Dateien und Ordner.</translation>
    </message>
    <message>
        <source>Soubor v archivu uzlu je příliš velký.</source>
        <translation>Eine Datei im Knotenarchiv ist zu groß.</translation>
    </message>
    <message>
        <source>Soubory v archivu uzlu jsou dohromady příliš velké.</source>
        <translation>Die Dateien im Knotenarchiv sind zusammen zu groß.</translation>
    </message>
</context>
<context>
    <name>ZarnPeer</name>
    <message>
        <source>Místní uzel není spuštěn.</source>
        <translation>Der lokale Knoten läuft nicht.</translation>
    </message>
    <message>
        <source>Ověřuji místní uzel a spojení s peery…</source>
        <translation>Überprüfe den lokalen Knoten und die Verbindung zu den Peers…</translation>
    </message>
    <message>
        <source>Sdílení uzlu je vypnuté.</source>
        <translation>Die Knotenfreigabe ist ausgeschaltet.</translation>
    </message>
    <message>
        <source>Port komunitního uzlu nelze otevřít.</source>
        <translation>Der Port des Community-Knotens kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Komunitní ZARN peer naslouchá na portu %1.</source>
        <translation>Der ZARN-Community-Peer lauscht auf Port %1.</translation>
    </message>
    <message>
        <source>Čekám na ověřitelného ZARN peera. Zkontroluj adresy a připojení.</source>
        <translation>Warte auf einen überprüfbaren ZARN-Peer. Prüfe die Adressen und die Verbindung.</translation>
    </message>
    <message>
        <source>Ověřuji a stahuji celá HTP kola…</source>
        <translation>Überprüfe und lade vollständige HTP-Runden herunter…</translation>
    </message>
    <message>
        <source>Místní řetězec je ověřený a aktuální.</source>
        <translation>Die lokale Kette ist überprüft und aktuell.</translation>
    </message>
    <message>
        <source>Odpověď překročila bezpečný limit.</source>
        <translation>Die Antwort hat das sichere Limit überschritten.</translation>
    </message>
    <message>
        <source>Uzel neodpověděl včas nebo požadavek odmítl.</source>
        <translation>Der Knoten hat nicht rechtzeitig geantwortet oder die Anfrage abgelehnt.</translation>
    </message>
    <message>
        <source>Nesouhlasí identita záložního uzlu.</source>
        <translation>Die Identität des Ausweichknotens stimmt nicht überein.</translation>
    </message>
    <message>
        <source>Neplatná odpověď uzlu.</source>
        <translation>Ungültige Antwort des Knotens.</translation>
    </message>
    <message>
        <source>Místní uzel není připojen.</source>
        <translation>Der lokale Knoten ist nicht verbunden.</translation>
    </message>
    <message>
        <source>Peer má jinou síť, genesis nebo pravidla.</source>
        <translation>Der Peer hat ein anderes Netzwerk, einen anderen Genesis-Block oder andere Regeln.</translation>
    </message>
    <message>
        <source>Místní uzel má jinou síť nebo pravidla.</source>
        <translation>Der lokale Knoten hat ein anderes Netzwerk oder andere Regeln.</translation>
    </message>
    <message>
        <source>Nesouhlasí genesis místního uzlu.</source>
        <translation>Der Genesis-Block des lokalen Knotens stimmt nicht überein.</translation>
    </message>
    <message>
        <source>Místní hlavička není platná.</source>
        <translation>Der lokale Blockkopf ist ungültig.</translation>
    </message>
    <message>
        <source>Společný předek není na hranici úplného HTP kola.</source>
        <translation>Der gemeinsame Vorfahre liegt nicht an der Grenze einer vollständigen HTP-Runde.</translation>
    </message>
    <message>
        <source>Peer vrátil neúplné HTP kolo nebo změnil větev.</source>
        <translation>Der Peer lieferte eine unvollständige HTP-Runde oder wechselte den Zweig.</translation>
    </message>
    <message>
        <source>Větev překročila bezpečné okno 512 kol / 64 MiB.</source>
        <translation>Der Zweig überschritt das sichere Fenster von 512 Runden / 64 MiB.</translation>
    </message>
    <message>
        <source>Peer změnil rozpracovanou větev.</source>
        <translation>Der Peer änderte den Zweig, der gerade geladen wird.</translation>
    </message>
    <message>
        <source>Nesouhlasí potvrzení místního zápisu HTP kola.</source>
        <translation>Die Bestätigung des lokalen Schreibens der HTP-Runde stimmt nicht.</translation>
    </message>
    <message>
        <source>Ověřuji HTP kola: %1 / %2 bloků.</source>
        <translation type="vanished">Prüfe HTP-Runden: %1 / %2 Blöcke.</translation>
    </message>
    <message>
        <source>Nezávisle ověřená práce nebo vrchol řetězce nesouhlasí.</source>
        <translation>Die unabhängig geprüfte Arbeit oder die Kettenspitze stimmt nicht.</translation>
    </message>
    <message>
        <source>Zatím nedotázán.</source>
        <translation>Noch nicht gefragt.</translation>
    </message>
    <message>
        <source>Odpověděl platnou hlavičkou.</source>
        <translation>Hat mit einem gültigen Blockkopf geantwortet.</translation>
    </message>
    <message>
        <source>Peer vrátil neplatnou hlavičku.</source>
        <translation>Der Peer lieferte einen ungültigen Blockkopf.</translation>
    </message>
    <message>
        <source>Neplatná místní hlavička.</source>
        <translation>Ungültiger lokaler Blockkopf.</translation>
    </message>
    <message>
        <source>Ověřuji HTP kola: místní uzel přijal %1 bloků.</source>
        <translation>Prüfe HTP-Runden: der lokale Knoten hat %1 Blöcke übernommen.</translation>
    </message>
    <message>
        <source>Místní ZARN uzel požadavek neověřil.</source>
        <translation>Der lokale ZARN-Knoten hat die Anfrage nicht bestätigt.</translation>
    </message>
</context>
</TS>