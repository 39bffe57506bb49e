<?xml version='1.0' encoding='utf-8'?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="cs_CZ">
<context>
    <name>AdsPage</name>
    <message>
        <source>Přijímat reklamy</source>
        <translation>Receive ads</translation>
    </message>
    <message>
        <source>Zobrazovat i při zamčené peněžence</source>
        <translation>Show while the wallet is locked</translation>
    </message>
    <message>
        <source>Minimální nabízená odměna za reklamu v ZARN</source>
        <translation>Minimum offered reward per ad in ZARN</translation>
    </message>
    <message>
        <source>Minimální odměna v ZARN</source>
        <translation>Minimum reward in ZARN</translation>
    </message>
    <message>
        <source>Maximum reklam za 24 hodin</source>
        <translation>Maximum ads per 24 hours</translation>
    </message>
    <message>
        <source>Dobrovolné cílení podle země a regionu</source>
        <translation>Optional country and region targeting</translation>
    </message>
    <message>
        <source>Kód země, např. CZ</source>
        <translation>Country code, e.g. CZ</translation>
    </message>
    <message>
        <source>Region</source>
        <translation>Region</translation>
    </message>
    <message>
        <source>Uložit nabídku</source>
        <translation>Save offer</translation>
    </message>
    <message>
        <source>Hledám kampaně…</source>
        <translation>Looking for campaigns…</translation>
    </message>
    <message>
        <source>Vyhledat schválenou kampaň</source>
        <translation>Find an approved campaign</translation>
    </message>
    <message>
        <source>Katalog ukazuje nabídky kampaní. Výplaty odměn ZARN zatím nejsou aktivní.</source>
        <translation>The catalog lists campaign offers. ZARN reward payouts are not active yet.</translation>
    </message>
</context>
<context>
    <name>AltarPage</name>
    <message>
        <source>Požehnání</source>
        <translation>Blessing</translation>
    </message>
    <message>
        <source>Ať ti pool odpoví dřív než modlitba vyprchá.</source>
        <translation>May your pool answer before your prayer has faded.</translation>
    </message>
    <message>
        <source>Kázání</source>
        <translation>Sermon</translation>
    </message>
    <message>
        <source>Krátké slovo z digitální kazatelny.</source>
        <translation>A few words from the digital pulpit.</translation>
    </message>
    <message>
        <source>Očista</source>
        <translation>Cleansing</translation>
    </message>
    <message>
        <source>Smýt prach z neplatných podílů.</source>
        <translation>Wash away the dust of invalid shares.</translation>
    </message>
    <message>
        <source>Vykoupení</source>
        <translation>Redemption</translation>
    </message>
    <message>
        <source>Slavnostní návrat z říše odmítnutých podílů.</source>
        <translation>A ceremonial return from the realm of rejected shares.</translation>
    </message>
    <message>
        <source>Digitální svíčka</source>
        <translation>Digital Candle</translation>
    </message>
    <message>
        <source>Zapálit malý plamen v knize.</source>
        <translation>Light a little flame in the book.</translation>
    </message>
    <message>
        <source>Dobrovolné satirické příspěvky autorovi ZARN. Síťový poplatek uvidíš před potvrzením.</source>
        <translation>Voluntary satirical offerings to the creator of ZARN. The network fee is shown before confirmation.</translation>
    </message>
    <message>
        <source>Odemknout peněženku</source>
        <translation>Unlock wallet</translation>
    </message>
    <message>
        <source>Zobrazit připravenou platbu</source>
        <translation>Review prepared payment</translation>
    </message>
    <message>
        <source>Přispět %1 ZARN</source>
        <translation>Contribute %1 ZARN</translation>
    </message>
    <message>
        <source>Požehnání odesláno. Ať jsou tvé podíly platné.</source>
        <translation>Blessing dispatched. May your shares be valid.</translation>
    </message>
    <message>
        <source>Kázání dne: Kdo slíbil jistý výnos, ať jako první ukáže účet.</source>
        <translation>Sermon of the day: Let whoever promised guaranteed returns show the bill first.</translation>
    </message>
    <message>
        <source>Očista dokončena. Historie těžaře si své hříchy pamatuje.</source>
        <translation>Cleansing complete. The miner log remembers its sins.</translation>
    </message>
    <message>
        <source>Vykoupení přijato. Síťový poplatek zůstává smrtelný.</source>
        <translation>Redemption received. The network fee remains mortal.</translation>
    </message>
    <message>
        <source>Digitální svíčka hoří. Ať se data cestou neztratí.</source>
        <translation>The digital candle is lit. May the data find its way.</translation>
    </message>
</context>
<context>
    <name>BiblePage</name>
    <message>
        <source>Text knihy se nepodařilo načíst.</source>
        <translation>The book could not be loaded.</translation>
    </message>
    <message>
        <source>Kniha · %1</source>
        <translation>Book · %1</translation>
    </message>
    <message>
        <source>Předchozí kapitola</source>
        <translation>Previous chapter</translation>
    </message>
    <message>
        <source>Kapitola %1 · %2</source>
        <translation>Chapter %1 · %2</translation>
    </message>
    <message>
        <source>Další kapitola</source>
        <translation>Next chapter</translation>
    </message>
    <message>
        <source>Pokračovat ve čtení</source>
        <translation>Continue reading</translation>
    </message>
    <message>
        <source>Vyber knihu</source>
        <translation>Choose a book</translation>
    </message>
    <message>
        <source>Vyber kapitolu</source>
        <translation>Choose a chapter</translation>
    </message>
    <message>
        <source>Hledat v seznamu</source>
        <translation>Search the list</translation>
    </message>
    <message>
        <source>Žádné výsledky</source>
        <translation>No results</translation>
    </message>
    <message>
        <source>Zavřít seznam</source>
        <translation>Close list</translation>
    </message>
</context>
<context>
    <name>BooksPage</name>
    <message>
        <source>Vygenerovat nová Boží slova</source>
        <translation>Generate new recovery words</translation>
    </message>
    <message>
        <source>Použít vlastní slova</source>
        <translation>Use my own words</translation>
    </message>
    <message>
        <source>Obnovit z vlastních slov a souboru</source>
        <translation>Restore from own words and a file</translation>
    </message>
    <message>
        <source>Použít jinou 25slovnou frázi</source>
        <translation>Use another 25-word phrase</translation>
    </message>
    <message>
        <source>Vznikne nová adresa s náhodnými 25 slovy. Předchozí adresu a její mince najdeš v Přehledu.</source>
        <translation>A new address with 25 random words will be created. Your previous address and its coins remain in the Overview.</translation>
    </message>
    <message>
        <source>Zvol vlastní slova v libovolném jazyce. Vznikne nová adresa. Pro obnovu si uschovej svá slova a šifrovaný soubor .zarnkeys.</source>
        <translation>Choose your own words in any language. A new address will be created. To restore it, keep your words and the encrypted .zarnkeys file.</translation>
    </message>
    <message>
        <source>Vyber šifrovaný soubor .zarnkeys a zadej vlastní slova, která jsi při jeho uložení použil.</source>
        <translation>Choose the encrypted .zarnkeys file and enter the own words you used when saving it.</translation>
    </message>
    <message>
        <source>Zadej původních 25 slov ve stejném pořadí. Obnovená adresa se přidá do Přehledu.</source>
        <translation>Enter the original 25 words in the same order. The restored address will be added to the Overview.</translation>
    </message>
    <message>
        <source>Vybrat šifrovanou zálohu</source>
        <translation>Choose encrypted backup</translation>
    </message>
    <message>
        <source>Zvolit místo pro šifrovanou zálohu</source>
        <translation>Choose where to save the encrypted backup</translation>
    </message>
    <message>
        <source>Záloha peněženky (*.zarnkeys)</source>
        <translation>Wallet backup (*.zarnkeys)</translation>
    </message>
    <message>
        <source>Záložní soubor je vybraný.</source>
        <translation>The backup file is selected.</translation>
    </message>
    <message>
        <source>Původních 25 slov</source>
        <translation>The original 25 words</translation>
    </message>
    <message>
        <source>Moje vlastní slova</source>
        <translation>My own words</translation>
    </message>
    <message>
        <source>Zopakuj vlastní slova</source>
        <translation>Repeat your own words</translation>
    </message>
    <message>
        <source>Potvrď heslo peněženky</source>
        <translation>Confirm the wallet password</translation>
    </message>
    <message>
        <source>Nové heslo peněženky</source>
        <translation>New wallet password</translation>
    </message>
    <message>
        <source>Zopakuj nové heslo</source>
        <translation>Repeat the new password</translation>
    </message>
    <message>
        <source>Obnovit a vybrat peněženku</source>
        <translation>Restore and select wallet</translation>
    </message>
    <message>
        <source>Vytvořit a vybrat novou peněženku</source>
        <translation>Create and select new wallet</translation>
    </message>
    <message>
        <source>Zpět</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Hned po vytvoření ti ukážu jejích 25 Božích slov. Opiš si je na papír: jsou jediná cesta zpět k penězům nové peněženky.</source>
        <translation>Its 25 God’s Words are shown right after it is created. Write them on paper: they are the only way back to the new wallet’s money.</translation>
    </message>
</context>
<context>
    <name>Confessional</name>
    <message>
        <source>Vstup do místnosti znovu.</source>
        <translation>Join the room again.</translation>
    </message>
    <message>
        <source>Počkej chvíli před dalším pokusem.</source>
        <translation>Wait a moment and try again.</translation>
    </message>
    <message>
        <source>Zpráva obsahuje odkaz nebo telefonní číslo.</source>
        <translation>The message contains a link or phone number.</translation>
    </message>
    <message>
        <source>Zpráva musí mít 1 až 500 znaků.</source>
        <translation>The message must contain 1 to 500 characters.</translation>
    </message>
    <message>
        <source>Se Zpovědnicí se nepodařilo spojit.</source>
        <translation>Could not connect to Zpovědnice.</translation>
    </message>
    <message>
        <source>Zpráva byla nahlášena.</source>
        <translation>Message reported.</translation>
    </message>
</context>
<context>
    <name>ConfessionalPage</name>
    <message>
        <source>Místnost</source>
        <translation>Room</translation>
    </message>
    <message>
        <source>Nahlásit</source>
        <translation>Report</translation>
    </message>
    <message>
        <source>Vstoupit</source>
        <translation>Join</translation>
    </message>
    <message>
        <source>Odejít</source>
        <translation>Leave</translation>
    </message>
    <message>
        <source>%1 · Online %2</source>
        <translation>%1 · Online %2</translation>
    </message>
    <message>
        <source>Veřejná zpráva</source>
        <translation>Public message</translation>
    </message>
    <message>
        <source>Odeslat zprávu</source>
        <translation>Send message</translation>
    </message>
    <message>
        <source>V místnosti zatím nikdo nic nenapsal.</source>
        <translation>Nobody has written anything in this room yet.</translation>
    </message>
</context>
<context>
    <name>DesktopStartup</name>
    <message>
        <source>Nastavení spuštění se systémem se nepodařilo uložit.</source>
        <translation>The sign-in startup setting could not be saved.</translation>
    </message>
</context>
<context>
    <name>DevWallet</name>
    <message>
        <source>Odměna za těžbu</source>
        <translation>Mining reward</translation>
    </message>
    <message>
        <source>Odchozí převod</source>
        <translation>Outgoing transfer</translation>
    </message>
    <message>
        <source>Příchozí převod</source>
        <translation>Incoming transfer</translation>
    </message>
    <message>
        <source>Zvol heslo dlouhé 12 až 256 znaků.</source>
        <translation>Choose a password of 12 to 256 characters.</translation>
    </message>
    <message>
        <source>Úložiště klíče není dostupné.</source>
        <translation>The key storage is not available.</translation>
    </message>
    <message>
        <source>Klíč už existuje nebo se právě vytváří.</source>
        <translation>A key already exists or is being created.</translation>
    </message>
    <message>
        <source>Vytvoření klíče selhalo.</source>
        <translation>Creating the key failed.</translation>
    </message>
    <message>
        <source>Šifrování klíče selhalo.</source>
        <translation>Encrypting the key failed.</translation>
    </message>
    <message>
        <source>Zašifrovaný klíč se nepodařilo uložit.</source>
        <translation>The encrypted key could not be saved.</translation>
    </message>
    <message>
        <source>Soubor klíče není dostupný.</source>
        <translation>The key file is not available.</translation>
    </message>
    <message>
        <source>Soubor klíče je poškozený nebo patří jiné síti.</source>
        <translation>The key file is damaged or belongs to another network.</translation>
    </message>
    <message>
        <source>Nesprávné heslo nebo poškozený klíč.</source>
        <translation>Wrong password or damaged key.</translation>
    </message>
    <message>
        <source>Vytvoř, odemkni nebo zadej platnou testovací adresu ZARN.</source>
        <translation>Create or unlock a key, or enter a valid ZARN test-network address.</translation>
    </message>
    <message>
        <source>Použij adresu HTTPS nebo místní HTTP na 127.0.0.1 bez další cesty.</source>
        <translation>Use an HTTPS address, or local HTTP on 127.0.0.1, without a further path.</translation>
    </message>
    <message>
        <source>Odpověď uzlu je příliš velká.</source>
        <translation>The node's reply is too large.</translation>
    </message>
    <message>
        <source>Odpověď neodpovídá testovací síti nebo sledované adrese.</source>
        <translation>The reply does not match the test network or the watched address.</translation>
    </message>
    <message>
        <source>Uzel neodpověděl platně. Zkontroluj připojení a adresu uzlu.</source>
        <translation>The node did not reply validly. Check the connection and the node address.</translation>
    </message>
    <message>
        <source>Snímek testovacího účtu je nedostupný.</source>
        <translation>The test account sample is not available.</translation>
    </message>
</context>
<context>
    <name>LaterParts</name>
    <message>
        <source>Peněženka je zamčená</source>
        <translation>Wallet locked</translation>
    </message>
    <message>
        <source>Odemknout biometrií</source>
        <translation>Unlock with biometrics</translation>
    </message>
    <message>
        <source>Heslo peněženky</source>
        <translation>Wallet password</translation>
    </message>
    <message>
        <source>Odemknout heslem</source>
        <translation>Unlock with password</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Přehled</source>
        <translation>Overview</translation>
    </message>
    <message>
        <source>Odeslat</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Přijmout</source>
        <translation>Receive</translation>
    </message>
    <message>
        <source>Historie</source>
        <translation>History</translation>
    </message>
    <message>
        <source>Boží slova</source>
        <translation>God’s Words</translation>
    </message>
    <message>
        <source>Těžba</source>
        <translation>Mining</translation>
    </message>
    <message>
        <source>Bible</source>
        <translation>Bible</translation>
    </message>
    <message>
        <source>Nastavení</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Staking</source>
        <translation>Staking</translation>
    </message>
    <message>
        <source>Zpovědnice</source>
        <translation>Confessional</translation>
    </message>
    <message>
        <source>Oltář</source>
        <translation>Altar</translation>
    </message>
    <message>
        <source>Reklamy</source>
        <translation>Ads</translation>
    </message>
    <message>
        <source>Vlastní uzel</source>
        <translation>Own node</translation>
    </message>
    <message>
        <source>Zůstatek a síť</source>
        <translation>Balance and network</translation>
    </message>
    <message>
        <source>Platby ZARN</source>
        <translation>ZARN payments</translation>
    </message>
    <message>
        <source>Příjem plateb</source>
        <translation>Receive payments</translation>
    </message>
    <message>
        <source>Pohyb mincí</source>
        <translation>Coin activity</translation>
    </message>
    <message>
        <source>Obnovovací fráze peněženky</source>
        <translation>Wallet recovery phrase</translation>
    </message>
    <message>
        <source>Těžba na CPU</source>
        <translation>CPU mining</translation>
    </message>
    <message>
        <source>Biblia Veradica</source>
        <translation>Biblia Veradica</translation>
    </message>
    <message>
        <source>Vklady a výběry ZARN</source>
        <translation>ZARN deposits and withdrawals</translation>
    </message>
    <message>
        <source>Globální chat ZARN</source>
        <translation>ZARN global chat</translation>
    </message>
    <message>
        <source>Satirické příspěvky v ZARN</source>
        <translation>Satirical offerings in ZARN</translation>
    </message>
    <message>
        <source>Nastavení příjmu reklam</source>
        <translation>Ad preferences</translation>
    </message>
    <message>
        <source>Vlastní synchronizovaný blockchain</source>
        <translation>Your own synchronized blockchain</translation>
    </message>
    <message>
        <source>ZARN Wallet · Svatá pokladnice</source>
        <translation>ZARN Wallet · Holy Treasury</translation>
    </message>
    <message>
        <source>Svatá
pokladnice</source>
        <translation>Holy
Treasury</translation>
    </message>
    <message>
        <source>Peněženka</source>
        <translation>Wallet</translation>
    </message>
    <message>
        <source>Zavřít knihu</source>
        <translation>Close book</translation>
    </message>
    <message>
        <source>Jazyk</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Skrýt lištu</source>
        <translation>Hide toolbar</translation>
    </message>
    <message>
        <source>Zobrazit lištu</source>
        <translation>Show toolbar</translation>
    </message>
    <message>
        <source>Kapitoly, nastavení a jazyk</source>
        <translation>Chapters, settings and language</translation>
    </message>
    <message>
        <source>Obsah</source>
        <translation>Contents</translation>
    </message>
    <message>
        <source>Otevřít peněženku</source>
        <translation>Open wallet</translation>
    </message>
    <message>
        <source>Peněženka je zamčená</source>
        <translation type="vanished">Wallet locked</translation>
    </message>
    <message>
        <source>Odemknout biometrií</source>
        <translation type="vanished">Unlock with biometrics</translation>
    </message>
    <message>
        <source>Heslo peněženky</source>
        <translation type="vanished">Wallet password</translation>
    </message>
    <message>
        <source>Odemknout heslem</source>
        <translation type="vanished">Unlock with password</translation>
    </message>
    <message>
        <source>Reklama</source>
        <translation>Advertisement</translation>
    </message>
    <message>
        <source>Otevřít</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Skrýt</source>
        <translation>Dismiss</translation>
    </message>
    <message>
        <source>Hashrate s tebou.</source>
        <translation>Hashrate be with you.</translation>
    </message>
</context>
<context>
    <name>MiningPage</name>
    <message>
        <source>Hlášky těžaře</source>
        <translation>Miner messages</translation>
    </message>
    <message>
        <source>Po spuštění se zde zobrazí odpovědi poolu.</source>
        <translation>Pool replies will appear here when mining starts.</translation>
    </message>
    <message>
        <source>Algoritmus těžby</source>
        <translation>Mining algorithm</translation>
    </message>
    <message>
        <source>Pool hlavní sítě ZARN · %1</source>
        <translation>ZARN mainnet pool · %1</translation>
    </message>
    <message>
        <source>Pro zahájení těžby odemkni peněženku v Přehledu.</source>
        <translation>Unlock your wallet in Overview to start mining.</translation>
    </message>
    <message>
        <source>Těžba běží se zamčenou peněženkou.</source>
        <translation>Mining continues while the wallet is locked.</translation>
    </message>
    <message>
        <source>Výplatní adresa</source>
        <translation>Payout address</translation>
    </message>
    <message>
        <source>Režim těžby</source>
        <translation>Mining mode</translation>
    </message>
    <message>
        <source>Společná těžba</source>
        <translation>Shared mining</translation>
    </message>
    <message>
        <source>Vlákna CPU</source>
        <translation>CPU threads</translation>
    </message>
    <message>
        <source>Vytížení na vlákno (%)</source>
        <translation>CPU load per thread (%)</translation>
    </message>
    <message>
        <source>Zastavit těžbu</source>
        <translation>Stop mining</translation>
    </message>
    <message>
        <source>Spustit těžbu</source>
        <translation>Start mining</translation>
    </message>
    <message>
        <source>Příprava RandomX · %1 % · lze zastavit</source>
        <translation>Preparing RandomX · %1% · can be stopped</translation>
    </message>
    <message>
        <source>Výkon · %1 H/s</source>
        <translation>Hashrate · %1 H/s</translation>
    </message>
    <message>
        <source>Přijaté podíly · %1</source>
        <translation>Accepted shares · %1</translation>
    </message>
    <message>
        <source>Odmítnuté podíly · %1</source>
        <translation>Rejected shares · %1</translation>
    </message>
    <message>
        <source>Mobilní profil RandomX</source>
        <translation>Mobile RandomX profile</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Vyvážený · light + JIT</source>
        <translation>Balanced · light + JIT</translation>
    </message>
    <message>
        <source>Auto: light, nejvýše 2 vlákna a 35 %. Light: nejvýše 35 %. Vyvážený: nejvýše 60 %. Fast: celý dataset, nejvýše 60 %. Turbo: celý dataset s tebou zvoleným limitem. Nižší vlastní limit platí vždy.</source>
        <translation>Auto: light, up to 2 threads and 35%. Light: up to 35%. Balanced: up to 60%. Fast: full dataset, up to 60%. Turbo: full dataset with your chosen cap. A lower custom cap always applies.</translation>
    </message>
    <message>
        <source>Celý dataset potřebuje přibližně 2080 MiB plus 256 MiB cache, paměť vláken a rezervu systému. Při nedostatku paměti se použije light režim. JIT se zapne jen tam, kde ho zařízení podporuje.</source>
        <translation>The full dataset needs about 2080 MiB plus 256 MiB of cache, thread memory and a system reserve. Low available memory selects light mode. JIT is enabled only where the device supports it.</translation>
    </message>
    <message>
        <source>Skutečný režim: %1 · %2 · %3 vláken · limit %4 %</source>
        <translation>Actual mode: %1 · %2 · %3 threads · limit %4%</translation>
    </message>
    <message>
        <source>interpret</source>
        <translation>interpreter</translation>
    </message>
    <message>
        <source>Teplotní stav zařízení není dostupný.</source>
        <translation>Device thermal status is unavailable.</translation>
    </message>
    <message>
        <source>Teplotní stav Android: %1 / 6</source>
        <translation>Android thermal status: %1 / 6</translation>
    </message>
    <message>
        <source>Tato verze nemá pool pro těžbu, těžit v ní nelze.</source>
        <translation>This build has no mining pool, so it cannot mine.</translation>
    </message>
</context>
<context>
    <name>MobileSettings</name>
    <message>
        <source>Zadaná hesla se neshodují.</source>
        <translation>The passwords do not match.</translation>
    </message>
    <message>
        <source>Oznámení a zvuky</source>
        <translation>Notifications and sounds</translation>
    </message>
    <message>
        <source>Upozornit na příchozí platbu</source>
        <translation>Notify me of incoming payments</translation>
    </message>
    <message>
        <source>Zvuk oznámení</source>
        <translation>Notification sound</translation>
    </message>
    <message>
        <source>Vybrat vlastní zvuk</source>
        <translation>Choose a sound file</translation>
    </message>
    <message>
        <source>Vybraný zvuk: vlastní soubor</source>
        <translation>Selected sound: custom file</translation>
    </message>
    <message>
        <source>Vybraný zvuk: ZARN</source>
        <translation>Selected sound: ZARN</translation>
    </message>
    <message>
        <source>Vybraný zvuk: systémový</source>
        <translation>Selected sound: system default</translation>
    </message>
    <message>
        <source>Použít zvuk ZARN</source>
        <translation>Use ZARN sound</translation>
    </message>
    <message>
        <source>Obnovit systémový zvuk</source>
        <translation>Use the system sound</translation>
    </message>
    <message>
        <source>Vyzkoušet oznámení</source>
        <translation>Test notification</translation>
    </message>
    <message>
        <source>Povolit oznámení v Androidu</source>
        <translation>Allow notifications in Android</translation>
    </message>
    <message>
        <source>Zabezpečení peněženky</source>
        <translation>Wallet security</translation>
    </message>
    <message>
        <source>Nejdřív vytvoř nebo obnov peněženku.</source>
        <translation>Create or restore a wallet first.</translation>
    </message>
    <message>
        <source>V Androidu nejdřív zaregistruj otisk nebo jinou silnou biometrii.</source>
        <translation>First register a fingerprint or another strong biometric in Android.</translation>
    </message>
    <message>
        <source>Telefon neposkytuje silnou biometrii pro odemčení peněženky.</source>
        <translation>This phone has no strong biometric available for wallet unlock.</translation>
    </message>
    <message>
        <source>Biometrie je dočasně nedostupná. Zkontroluj zabezpečení telefonu.</source>
        <translation>Biometrics are temporarily unavailable. Check your phone security settings.</translation>
    </message>
    <message>
        <source>Otevřít zabezpečení telefonu</source>
        <translation>Open phone security settings</translation>
    </message>
    <message>
        <source>Vypnout biometrický zámek</source>
        <translation>Turn off biometric lock</translation>
    </message>
    <message>
        <source>Zapnout biometrický zámek</source>
        <translation>Turn on biometric lock</translation>
    </message>
    <message>
        <source>Šifrovaná NFC záloha</source>
        <translation>Encrypted NFC backup</translation>
    </message>
    <message>
        <source>K obnově na jiném telefonu potřebuješ kartu a její samostatné heslo. Pro zápis použij prázdnou NDEF kartu.</source>
        <translation>To restore on another phone, you need the card and its passphrase. Use a blank NDEF card for the backup.</translation>
    </message>
    <message>
        <source>Zálohovat 25 slov na NFC kartu</source>
        <translation>Back up 25 recovery words to NFC</translation>
    </message>
    <message>
        <source>Obnovit peněženku z NFC karty</source>
        <translation>Restore wallet from NFC card</translation>
    </message>
    <message>
        <source>Heslo peněženky</source>
        <translation>Wallet password</translation>
    </message>
    <message>
        <source>Nové heslo peněženky</source>
        <translation>New wallet password</translation>
    </message>
    <message>
        <source>Zopakuj nové heslo</source>
        <translation>Repeat the new password</translation>
    </message>
    <message>
        <source>Heslo ke kartě (alespoň 12 znaků)</source>
        <translation>Card passphrase (at least 12 characters)</translation>
    </message>
    <message>
        <source>Zopakuj heslo ke kartě</source>
        <translation>Repeat the card passphrase</translation>
    </message>
    <message>
        <source>Pokračovat</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>Zrušit</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>MobileTools</name>
    <message>
        <source>Obrázek neobsahuje jediný čitelný QR kód adresy ZARN.</source>
        <translation>The image does not contain exactly one readable ZARN address QR code.</translation>
    </message>
    <message>
        <source>ZARN: zkušební oznámení platby</source>
        <translation>ZARN: test payment notification</translation>
    </message>
    <message>
        <source>Zvol podporovaný místní zvukový soubor do 20 MB.</source>
        <translation>Choose a supported local audio file up to 20 MB.</translation>
    </message>
    <message>
        <source>Heslo peněženky nesouhlasí.</source>
        <translation>Incorrect wallet password.</translation>
    </message>
    <message>
        <source>Vybraný zvuk oznámení se nepodařilo přehrát.</source>
        <translation>Unable to play the selected notification sound.</translation>
    </message>
    <message>
        <source>ZARN: nová příchozí platba</source>
        <translation>ZARN: new incoming payment</translation>
    </message>
    <message>
        <source>Biometrické odemykání je zapnuté.</source>
        <translation>Biometric unlock is enabled.</translation>
    </message>
    <message>
        <source>Zálohu jsem z karty znovu načetla a ověřila.</source>
        <translation>Backup written to the card and verified.</translation>
    </message>
    <message>
        <source>ZARN: příchozí platba %1 ZARN</source>
        <translation>ZARN: incoming payment %1 ZARN</translation>
    </message>
    <message>
        <source>ZARN: nové příchozí platby · %1 ZARN</source>
        <translation type="vanished">ZARN: new incoming payments · %1 ZARN</translation>
    </message>
    <message>
        <source>ZARN: příchozí platby (%1) · celkem %2 ZARN</source>
        <translation>ZARN: incoming payments (%1) · %2 ZARN in all</translation>
    </message>
    <message>
        <source>QR kód nejde zobrazit ani přečíst: vedle programu chybí jeho modul QR kódů.</source>
        <translation>Cannot show or read QR codes: the program's QR code module is missing from its folder.</translation>
    </message>
    <message>
        <source>Zvuk oznámení nejde přehrát: vedle programu chybí jeho zvukový modul.</source>
        <translation>Cannot play the notification sound: the program's sound module is missing from its folder.</translation>
    </message>
</context>
<context>
    <name>NativePage</name>
    <message>
        <source>Nativní ZARN · hlavní síť</source>
        <translation>Native ZARN · main network</translation>
    </message>
    <message>
        <source>Heslo peněženky</source>
        <translation>Wallet password</translation>
    </message>
    <message>
        <source>Nativní adresa příjemce</source>
        <translation>Recipient’s native address</translation>
    </message>
    <message>
        <source>Částka v ZARN</source>
        <translation>Amount in ZARN</translation>
    </message>
    <message>
        <source>Variabilní symbol (nepovinný)</source>
        <translation>Variable symbol (optional)</translation>
    </message>
    <message>
        <source>Nahrát zvuk k platbě</source>
        <translation>Record payment audio</translation>
    </message>
    <message>
        <source>Přiložit MP3</source>
        <translation>Attach MP3</translation>
    </message>
    <message>
        <source>Ověřit příjem zpráv a zvuku k platbám</source>
        <translation>Verify receiving messages and audio with payments</translation>
    </message>
    <message>
        <source>Zobrazit Boží slova</source>
        <translation>Show God’s Words</translation>
    </message>
    <message>
        <source>Odemkni svou peněženku heslem.</source>
        <translation>Unlock your wallet with its password.</translation>
    </message>
    <message>
        <source>Opiš Boží slova ve stejném pořadí a zvol heslo pro toto zařízení.</source>
        <translation>Copy God’s Words in the same order and choose a password for this device.</translation>
    </message>
    <message>
        <source>Založ si peněženku nebo ji obnov ze svých Božích slov.</source>
        <translation>Create a wallet or restore it from your God’s Words.</translation>
    </message>
    <message>
        <source>Obnovovací fráze v původním pořadí</source>
        <translation>Recovery phrase in its original order</translation>
    </message>
    <message>
        <source>Zopakuj heslo</source>
        <translation>Repeat the password</translation>
    </message>
    <message>
        <source>Odemknout peněženku</source>
        <translation>Unlock wallet</translation>
    </message>
    <message>
        <source>Obnovit peněženku</source>
        <translation>Restore wallet</translation>
    </message>
    <message>
        <source>Vytvořit peněženku</source>
        <translation>Create wallet</translation>
    </message>
    <message>
        <source>Založit novou peněženku</source>
        <translation>Create a new wallet</translation>
    </message>
    <message>
        <source>Obnovit z Božích slov</source>
        <translation>Restore from God’s Words</translation>
    </message>
    <message>
        <source>Moje peněženky</source>
        <translation>My wallets</translation>
    </message>
    <message>
        <source>Zamknout peněženku</source>
        <translation>Lock wallet</translation>
    </message>
    <message>
        <source>QR kód adresy</source>
        <translation>Address QR code</translation>
    </message>
    <message>
        <source>Zkopírovat adresu</source>
        <translation>Copy address</translation>
    </message>
    <message>
        <source>Zpráva k platbě</source>
        <translation type="vanished">Payment message</translation>
    </message>
    <message>
        <source>Zpráva příjemci</source>
        <translation>Message to the recipient</translation>
    </message>
    <message>
        <source>Vybraná peněženka</source>
        <translation>Selected wallet</translation>
    </message>
    <message>
        <source>Otevřít peněženku</source>
        <translation>Open wallet</translation>
    </message>
    <message>
        <source>Přidat nebo obnovit peněženku</source>
        <translation>Add or restore a wallet</translation>
    </message>
    <message>
        <source>Tato peněženka používá tvá vlastní slova a šifrovaný soubor .zarnkeys. Pro obnovu potřebuješ obojí.</source>
        <translation>This wallet uses your own words and an encrypted .zarnkeys file. You need both to restore it.</translation>
    </message>
    <message>
        <source>Boží slova jsou obnovovací fráze tvé peněženky. Kdo je zná, může utratit její mince. Opiš si je v uvedeném pořadí.</source>
        <translation>God’s Words are your wallet’s recovery phrase. Anyone who knows them can spend its coins. Write them down in the order shown.</translation>
    </message>
    <message>
        <source>Ani farář je po tobě chtít nebude.</source>
        <translation>Even the priest won’t ask you for them.</translation>
    </message>
    <message>
        <source>Pro zobrazení znovu zadej heslo</source>
        <translation>Re-enter your password to reveal the words</translation>
    </message>
    <message>
        <source>Zobrazit nativních 25 slov</source>
        <translation>Show native 25 words</translation>
    </message>
    <message>
        <source>Skrýt Boží slova</source>
        <translation>Hide God’s Words</translation>
    </message>
    <message>
        <source>Slova se sama skryjí po 30 sekundách.</source>
        <translation type="vanished">The words disappear after 30 seconds.</translation>
    </message>
    <message>
        <source>Zpráva pro příjemce (nepovinná)</source>
        <translation>Message to recipient (optional)</translation>
    </message>
    <message>
        <source>Zpráva se příjemci doručí šifrovaně k této platbě.</source>
        <translation>The message will be delivered to the recipient encrypted and linked to this payment.</translation>
    </message>
    <message>
        <source>Zpráva pro příjemce</source>
        <translation>Message for the recipient</translation>
    </message>
    <message>
        <source>Nejvýše 4096 bajtů v UTF-8. Příjemce potřebuje peněženku s podporou zpráv.</source>
        <translation>Up to 4096 bytes in UTF-8. The recipient needs a wallet that supports messages.</translation>
    </message>
    <message>
        <source>Ukončit nahrávání</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>Zvuk: nejvýše 30 sekund. Mikrofon 256 kB, MP3 512 kB.</source>
        <translation>Audio: at most 30 seconds. Microphone 256 kB, MP3 512 kB.</translation>
    </message>
    <message>
        <source>Vyber MP3 k platbě</source>
        <translation>Choose an MP3 for payment</translation>
    </message>
    <message>
        <source>Přehrát nahrávku</source>
        <translation>Play recording</translation>
    </message>
    <message>
        <source>Odebrat</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Na každý řádek vlož adresu;částku nebo CSV adresa,částka. Použij 2 až 100 různých adres bez VS.</source>
        <translation>Paste address;amount or CSV address,amount on each line. Use 2 to 100 distinct addresses without variable symbols.</translation>
    </message>
    <message>
        <source>Adresa1;1,5
Adresa2;2,75</source>
        <translation>Address1;1.5
Address2;2.75</translation>
    </message>
    <message>
        <source>Adresy a částky hromadné platby</source>
        <translation>Batch payment addresses and amounts</translation>
    </message>
    <message>
        <source>Zkontrolovat hromadnou platbu</source>
        <translation>Review batch payment</translation>
    </message>
    <message>
        <source>Možnosti kontaktu %1</source>
        <translation>Options for %1</translation>
    </message>
    <message>
        <source>Upravit</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Smazat</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Najít jméno nebo adresu</source>
        <translation>Find a name or address</translation>
    </message>
    <message>
        <source>Kontakty jsou uložené v této peněžence.</source>
        <translation>Contacts are stored in this wallet.</translation>
    </message>
    <message>
        <source>Zopakovat uložení adresáře</source>
        <translation>Retry saving the address book</translation>
    </message>
    <message>
        <source>Žádný odpovídající kontakt.</source>
        <translation>No matching contact.</translation>
    </message>
    <message>
        <source>Odstranit kontakt z adresáře?</source>
        <translation>Remove this contact from the address book?</translation>
    </message>
    <message>
        <source>Přidat známou adresu</source>
        <translation>Add a known address</translation>
    </message>
    <message>
        <source>Jméno příjemce</source>
        <translation>Recipient name</translation>
    </message>
    <message>
        <source>Celá adresa ZARN</source>
        <translation>Complete ZARN address</translation>
    </message>
    <message>
        <source>Uložit kontakt</source>
        <translation>Save contact</translation>
    </message>
    <message>
        <source>Zavřít úpravu kontaktu</source>
        <translation>Close contact editor</translation>
    </message>
    <message>
        <source>Načíst adresu z QR kódu</source>
        <translation>Scan address from QR code</translation>
    </message>
    <message>
        <source>Načíst adresu z obrázku QR kódu</source>
        <translation>Read address from a QR image</translation>
    </message>
    <message>
        <source>Obrázky (*.png *.jpg *.jpeg *.bmp *.webp)</source>
        <translation>Images (*.png *.jpg *.jpeg *.bmp *.webp)</translation>
    </message>
    <message>
        <source>Ověřit adresu (checksum)</source>
        <translation>Verify address (checksum)</translation>
    </message>
    <message>
        <source>Adresa ZARN je platná. Ověř, že patří správnému příjemci.</source>
        <translation>The ZARN address is valid. Check that it belongs to the intended recipient.</translation>
    </message>
    <message>
        <source>Ověřuji adresu…</source>
        <translation>Verifying address…</translation>
    </message>
    <message>
        <source>Adresu se nepodařilo ověřit.</source>
        <translation>Unable to verify the address.</translation>
    </message>
    <message>
        <source>Neplatná adresa nebo nesprávná síť.</source>
        <translation>Invalid address or wrong network.</translation>
    </message>
    <message>
        <source>QR kód příjemce</source>
        <translation>Recipient QR code</translation>
    </message>
    <message>
        <source>Adresář příjemců</source>
        <translation>Recipient address book</translation>
    </message>
    <message>
        <source>Genesis: převod na vlastní adresu, nikoliv příjemci původní platby. Po potvrzení a odemčení nových výstupů znovu připrav původní platbu.</source>
        <translation>Genesis: conversion to your own address, not the original recipient. After confirmation and unlocking of the new outputs, prepare the original payment again.</translation>
    </message>
    <message>
        <source>%1 příjemců · 1 transakce
Celkem · %2 ZARN
Síťový poplatek · %3 ZARN</source>
        <translation>%1 recipients · 1 transaction
Total · %2 ZARN
Network fee · %3 ZARN</translation>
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
        <translation>Recipient
%1

Amount · %2 ZARN
Network fee · %3 ZARN</translation>
    </message>
    <message>
        <source>Odesílám část %1 z %2.</source>
        <translation>Sending part %1 of %2.</translation>
    </message>
    <message>
        <source>Platba se odešle jako %1 transakcí. Částka i poplatek výše jsou součtem všech částí.</source>
        <translation>The payment will be sent in %1 transactions. The amount and fee above cover all parts.</translation>
    </message>
    <message>
        <source>Variabilní symbol · %1</source>
        <translation>Variable symbol · %1</translation>
    </message>
    <message>
        <source>Součástí platby je šifrovaná zvuková příloha.</source>
        <translation>The payment includes an encrypted audio attachment.</translation>
    </message>
    <message>
        <source>Součástí platby je šifrovaná zpráva pro příjemce.</source>
        <translation>This payment includes an encrypted message for the recipient.</translation>
    </message>
    <message>
        <source>ID rozpracované transakce
%1</source>
        <translation>Pending transaction ID
%1</translation>
    </message>
    <message>
        <source>Zkopírovat ID transakce</source>
        <translation>Copy transaction ID</translation>
    </message>
    <message>
        <source>Ověřit stav platby</source>
        <translation>Check payment status</translation>
    </message>
    <message>
        <source>Ověřit převod Genesis v síti</source>
        <translation>Check genesis conversion on the network</translation>
    </message>
    <message>
        <source>Zopakovat předání této platby</source>
        <translation>Resubmit this payment</translation>
    </message>
    <message>
        <source>Potvrdit převod Genesis na vlastní adresu</source>
        <translation>Confirm genesis conversion to own address</translation>
    </message>
    <message>
        <source>Potvrdit a odeslat</source>
        <translation>Confirm and send</translation>
    </message>
    <message>
        <source>Upravit platbu</source>
        <translation>Edit payment</translation>
    </message>
    <message>
        <source>K odeslání · %1 ZARN</source>
        <translation>Available to send · %1 ZARN</translation>
    </message>
    <message>
        <source>Jedna platba</source>
        <translation>Single payment</translation>
    </message>
    <message>
        <source>Hromadná platba</source>
        <translation>Batch payment</translation>
    </message>
    <message>
        <source>Zkontrolovat platbu</source>
        <translation>Review payment</translation>
    </message>
    <message>
        <source>Připravit převod Genesis</source>
        <translation>Prepare genesis conversion</translation>
    </message>
    <message>
        <source>Zpět k Oltáři</source>
        <translation>Back to the Altar</translation>
    </message>
    <message>
        <source>ID poslední odeslané transakce
%1</source>
        <translation>Last sent transaction ID
%1</translation>
    </message>
    <message>
        <source>Zjišťuji stav synchronizace…</source>
        <translation>Checking the synchronization state…</translation>
    </message>
    <message>
        <source>Ověřuji zůstatek peněženky…</source>
        <translation>Verifying the wallet balance…</translation>
    </message>
    <message>
        <source>Synchronizace · %1 % · Zbývá bloků %2</source>
        <translation>Synchronization · %1 % · Blocks left %2</translation>
    </message>
    <message>
        <source>Farnost · %1
Čeká na potvrzení · %2 dokladů
Karma · %3   Aura · %4/7
Strážce brány · %5
Dostupný příděl · %6 ZARN</source>
        <translation>Parish · %1
Awaiting confirmation · %2 records
Karma · %3   Aura · %4/7
Gate guardians · %5
Available allowance · %6 ZARN</translation>
    </message>
    <message>
        <source>Zůstatek</source>
        <translation>Balance</translation>
    </message>
    <message>
        <source>Neověřený zůstatek</source>
        <translation>Unverified balance</translation>
    </message>
    <message>
        <source>Bloky peněženky / sítě: %1 / %2</source>
        <translation>Wallet / network blocks: %1 / %2</translation>
    </message>
    <message>
        <source>Mana · potvrzená, čeká na dozrání · %1 ZARN</source>
        <translation>Mana · confirmed, maturing · %1 ZARN</translation>
    </message>
    <message>
        <source>Mana · dostupná · %1 ZARN</source>
        <translation>Mana · available · %1 ZARN</translation>
    </message>
    <message>
        <source>Načíst záznam farnosti</source>
        <translation>Load parish record</translation>
    </message>
    <message>
        <source>Synchronizovat peněženku</source>
        <translation>Synchronize wallet</translation>
    </message>
    <message>
        <source>Opravit historii peněženky</source>
        <translation>Repair wallet history</translation>
    </message>
    <message>
        <source>Záznam farnosti ZARN</source>
        <translation>ZARN parish record</translation>
    </message>
    <message>
        <source>JSON (*.json)</source>
        <translation>JSON (*.json)</translation>
    </message>
    <message>
        <source>Znovu načte historii blockchainu bez změny adresy a klíčů. Neodešle žádné mince.</source>
        <translation>Reloads the blockchain history without changing the address or keys. No coins are sent.</translation>
    </message>
    <message>
        <source>Podepsáno a ověřeno v peněžence</source>
        <translation>Signed and verified in this wallet</translation>
    </message>
    <message>
        <source>Doklad o vlastnictví adresy</source>
        <translation>Address ownership proof</translation>
    </message>
    <message>
        <source>Podepisuješ zakladatelskou adresu tohoto kandidáta genesis.</source>
        <translation>You are signing for the founder address of this genesis candidate.</translation>
    </message>
    <message>
        <source>Podepisuješ svou aktuální adresu. Zakladatelský výstup tohoto kandidáta patří jiné adrese.</source>
        <translation>You are signing for your current address. This candidate’s founder allocation belongs to a different address.</translation>
    </message>
    <message>
        <source>Skrýt podepisovanou výzvu</source>
        <translation>Hide signing challenge</translation>
    </message>
    <message>
        <source>Zobrazit podepisovanou výzvu</source>
        <translation>Show signing challenge</translation>
    </message>
    <message>
        <source>Podepisuji a ověřuji…</source>
        <translation>Signing and verifying…</translation>
    </message>
    <message>
        <source>Podepsat vlastnictví adresy</source>
        <translation>Sign proof of address ownership</translation>
    </message>
    <message>
        <source>Zadej heslo k otevřené peněžence.</source>
        <translation>Enter the password for the open wallet.</translation>
    </message>
    <message>
        <source>Tento veřejný JSON můžeš předat k ověření.</source>
        <translation>You can share this public JSON for verification.</translation>
    </message>
    <message>
        <source>Uložit JSON do souboru</source>
        <translation>Save JSON to a file</translation>
    </message>
    <message>
        <source>Zkopírovat JSON</source>
        <translation>Copy JSON</translation>
    </message>
    <message>
        <source>Veřejný JSON je ve schránce.</source>
        <translation>The public JSON is in the clipboard.</translation>
    </message>
    <message>
        <source>Soubor s veřejným JSON je uložený.</source>
        <translation>The public JSON file has been saved.</translation>
    </message>
    <message>
        <source>Kopírování se nepodařilo ověřit. Doklad můžeš uložit do souboru.</source>
        <translation>Copying could not be verified. You can save the proof to a file.</translation>
    </message>
    <message>
        <source>Soubor se nepodařilo uložit. Vyber jiné umístění.</source>
        <translation>The file could not be saved. Choose another location.</translation>
    </message>
    <message>
        <source>Veřejný JSON</source>
        <translation>Public JSON</translation>
    </message>
    <message>
        <source>Zpět na příjem</source>
        <translation>Back to Receive</translation>
    </message>
    <message>
        <source>Zopakovat doručení zpráv a zvuku</source>
        <translation>Retry delivery of messages and audio</translation>
    </message>
    <message>
        <source>Aktualizovat historii</source>
        <translation>Refresh history</translation>
    </message>
    <message>
        <source>Hledat adresu, TXID, částku nebo poznámku</source>
        <translation>Search address, TXID, amount or note</translation>
    </message>
    <message>
        <source>Všechny platby</source>
        <translation>All payments</translation>
    </message>
    <message>
        <source>Příchozí</source>
        <translation>Incoming</translation>
    </message>
    <message>
        <source>Odchozí</source>
        <translation>Outgoing</translation>
    </message>
    <message>
        <source>Čekající a neúspěšné</source>
        <translation>Pending and failed</translation>
    </message>
    <message>
        <source>Záznamů: %1 z %2</source>
        <translation>Records: %1 of %2</translation>
    </message>
    <message>
        <source>Kniha zatím neobsahuje žádnou platbu.</source>
        <translation>The book has no payments yet.</translation>
    </message>
    <message>
        <source>Žádná odpovídající platba.</source>
        <translation>No matching payment.</translation>
    </message>
    <message>
        <source>Zobrazit dalších 30 plateb</source>
        <translation>Show 30 more payments</translation>
    </message>
    <message>
        <source>Odesílatel</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>Z účtu (adresa účtu)</source>
        <translation>From account (account address)</translation>
    </message>
    <message>
        <source>Zkopírovat zdrojovou adresu</source>
        <translation>Copy source address</translation>
    </message>
    <message>
        <source>Na vlastní přijímací adresu</source>
        <translation>To own receiving address</translation>
    </message>
    <message>
        <source>Příjemci</source>
        <translation>Recipients</translation>
    </message>
    <message>
        <source>Adresa příjemce není v místní historii dostupná. Nelze ji odvodit z blockchainu.</source>
        <translation>Recipient address is not available in local history. It cannot be derived from the blockchain.</translation>
    </message>
    <message>
        <source>Příjemce z dříve uloženého místního záznamu.</source>
        <translation>Recipient from a previously saved local record.</translation>
    </message>
    <message>
        <source>Síťový poplatek · %1 ZARN</source>
        <translation>Network fee · %1 ZARN</translation>
    </message>
    <message>
        <source>Do běžného odemčení zbývá %1 bloků</source>
        <translation>%1 blocks until normal maturity</translation>
    </message>
    <message>
        <source>Platba má další omezení odemčení.</source>
        <translation>The payment has an additional unlock restriction.</translation>
    </message>
    <message>
        <source>Uzel hlásí možný dvojí výdaj. Platba není bezpečně potvrzena.</source>
        <translation>The node reports a possible double spend. Payment is not safely confirmed.</translation>
    </message>
    <message>
        <source>Místní poznámka: %1</source>
        <translation>Local note: %1</translation>
    </message>
    <message>
        <source>Zkopírovat TXID</source>
        <translation>Copy TXID</translation>
    </message>
    <message>
        <source>Otevřít zprávu / zvuk</source>
        <translation>Open message / audio</translation>
    </message>
    <message>
        <source>Z vlastního účtu</source>
        <translation>From own account</translation>
    </message>
    <message>
        <source>Těžební odměna</source>
        <translation>Mining reward</translation>
    </message>
    <message>
        <source>Odesílatel skrytý</source>
        <translation>Sender hidden</translation>
    </message>
    <message>
        <source>Zdroj neznámý</source>
        <translation>Source unknown</translation>
    </message>
    <message>
        <source>%1 příjemců</source>
        <translation>%1 recipients</translation>
    </message>
    <message>
        <source>Příjemce neznámý</source>
        <translation>Recipient unknown</translation>
    </message>
    <message>
        <source>Odměna protokolu, bez odesílající peněženky.</source>
        <translation>Protocol reward, without a sending wallet.</translation>
    </message>
    <message>
        <source>Veřejná adresa odesílatele není ve stealth transakci dostupná.</source>
        <translation>The sender's public address is not available in a stealth transaction.</translation>
    </message>
    <message>
        <source>Zdrojová adresa se v místním záznamu nezachovala.</source>
        <translation>The source address was not retained locally.</translation>
    </message>
    <message>
        <source>Datum: neověřeno</source>
        <translation>Date: unverified</translation>
    </message>
    <message>
        <source>Platba selhala</source>
        <translation>Payment failed</translation>
    </message>
    <message>
        <source>Blok %1</source>
        <translation>Block %1</translation>
    </message>
    <message>
        <source>Čeká v síti</source>
        <translation>Pending on the network</translation>
    </message>
    <message>
        <source>Potvrzení: neověřeno</source>
        <translation>Confirmations: unverified</translation>
    </message>
    <message>
        <source>Potvrzení: neověřeno (poslední načtený stav: %1)</source>
        <translation>Confirmations: unverified (last loaded status: %1)</translation>
    </message>
    <message>
        <source>Potvrzení: %1</source>
        <translation>Confirmations: %1</translation>
    </message>
    <message>
        <source>Skrýt detail platby</source>
        <translation>Hide payment details</translation>
    </message>
    <message>
        <source>Detail platby</source>
        <translation>Payment details</translation>
    </message>
    <message>
        <source>Odemknout biometrií</source>
        <translation>Unlock with biometrics</translation>
    </message>
    <message>
        <source>Podpisová výzva farnosti RandomX</source>
        <translation>RandomX parish signing challenge</translation>
    </message>
    <message>
        <source>Podepsat přihlášení těžaře</source>
        <translation>Sign miner login</translation>
    </message>
    <message>
        <source>Podpis přihlášení</source>
        <translation>Login signature</translation>
    </message>
    <message>
        <source>Tuto adresu můžeš dát plátci nebo zadat mineru pro výplatu z poolu.</source>
        <translation>Share this address with the payer or use it for mining pool payouts.</translation>
    </message>
    <message>
        <source>Zkopírovat příjmovou adresu</source>
        <translation>Copy receiving address</translation>
    </message>
    <message>
        <source>Vytvořit adresu s VS</source>
        <translation>Create address with variable symbol</translation>
    </message>
    <message>
        <source>Kopírovat adresu s VS</source>
        <translation>Copy address with variable symbol</translation>
    </message>
    <message>
        <source>Zobrazit veřejný doklad</source>
        <translation>Show public proof</translation>
    </message>
    <message>
        <source>Potvrdit vlastnictví adresy pro genesis</source>
        <translation>Prove address ownership for genesis</translation>
    </message>
    <message>
        <source>Přihlášení těžaře k poolu</source>
        <translation>Miner pool login</translation>
    </message>
    <message>
        <source>Rozpracovanou stakingovou transakci najdeš v kapitole Staking.</source>
        <translation>Your pending staking transaction is in the Staking chapter.</translation>
    </message>
    <message>
        <source>Zůstatek celkem · %1 ZARN; zbytek čeká na odemčení v dalších blocích.</source>
        <translation>Total balance · %1 ZARN; the rest unlocks in the coming blocks.</translation>
    </message>
    <message>
        <source>Nová peněženka dostane 25 Božích slov. Hned po založení ti je ukážu: opiš si je na papír, jsou jediná cesta zpět k tvým penězům.</source>
        <translation>A new wallet gets 25 God’s Words. They are shown right after it is created: write them on paper, they are the only way back to your money.</translation>
    </message>
    <message>
        <source>Tvoje nová peněženka je založená. Jejích 25 Božích slov je jediná cesta zpět k tvým penězům: když zapomeneš heslo nebo přijdeš o počítač, obnovíš ji jen z nich. Opiš si je teď na papír a ulož je bezpečně.</source>
        <translation>Your new wallet is ready. Its 25 God’s Words are the only way back to your money: if you forget the password or lose this computer, only they restore it. Write them on paper now and keep them safe.</translation>
    </message>
    <message>
        <source>Zobrazit mých 25 slov</source>
        <translation>Show my 25 words</translation>
    </message>
    <message>
        <source>Slova se sama skryjí za %1 s.</source>
        <translation>The words disappear in %1 s.</translation>
    </message>
    <message>
        <source>Nahrávám: %1 s z 30 s</source>
        <translation>Recording: %1 s of 30 s</translation>
    </message>
    <message>
        <source>Hlasitost mikrofonu</source>
        <translation>Microphone level</translation>
    </message>
    <message>
        <source>Přiložené MP3: %1 (%2 s)</source>
        <translation>Attached MP3: %1 (%2 s)</translation>
    </message>
    <message>
        <source>Nahrávka z mikrofonu (%1 s)</source>
        <translation>Microphone recording (%1 s)</translation>
    </message>
    <message>
        <source>Zpráva k přijaté platbě</source>
        <translation>Message with a received payment</translation>
    </message>
    <message>
        <source>Čeká na potvrzení</source>
        <translation>Awaiting confirmation</translation>
    </message>
    <message>
        <source>Zpráva k platbě +%1 ZARN · %2 · %3</source>
        <translation>Message with the payment +%1 ZARN · %2 · %3</translation>
    </message>
    <message>
        <source>Zavřít</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Peněženka platbu ověřuje a předá ji znovu automaticky.</source>
        <translation>The wallet is checking the payment and will relay it again automatically.</translation>
    </message>
    <message>
        <source>Kontakt z adresáře: %1</source>
        <translation>Contact from the address book: %1</translation>
    </message>
    <message>
        <source>Příjemce · %1
%2

Částka · %3 ZARN
Síťový poplatek · %4 ZARN</source>
        <translation>Recipient · %1
%2

Amount · %3 ZARN
Network fee · %4 ZARN</translation>
    </message>
    <message>
        <source>Přehrávám zvuk k platbě</source>
        <translation>Playing the payment's audio</translation>
    </message>
    <message>
        <source>%1 s z %2 s</source>
        <translation>%1 s of %2 s</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>Přehrávání zvuku k platbě</source>
        <translation>Playback of the payment's audio</translation>
    </message>
    <message>
        <source>Zastavit přehrávání</source>
        <translation>Stop playback</translation>
    </message>
</context>
<context>
    <name>NativeWallet</name>
    <message>
        <source>Kniha je zavřená. Peněženka je zamčená.</source>
        <translation type="vanished">Book closed. Wallet locked.</translation>
    </message>
    <message>
        <source>Místní jádro peněženky se ukončilo. Peněženku můžeš znovu odemknout.</source>
        <translation>The local wallet engine stopped. You can unlock the wallet again.</translation>
    </message>
    <message>
        <source>Variabilní symbol musí obsahovat 1 až 10 číslic.</source>
        <translation>The variable symbol must have 1 to 10 digits.</translation>
    </message>
    <message>
        <source>Adresu s variabilním symbolem se nepodařilo vytvořit.</source>
        <translation>The address with the variable symbol could not be created.</translation>
    </message>
    <message>
        <source>Adresa s variabilním symbolem je připravená.</source>
        <translation>The address with the variable symbol is ready.</translation>
    </message>
    <message>
        <source>Ověřuji spojení a stav peněženky…</source>
        <translation>Checking the connection and the wallet state…</translation>
    </message>
    <message>
        <source>Místní jádro ZARN není dostupné.</source>
        <translation>The local ZARN engine is not available.</translation>
    </message>
    <message>
        <source>Místní spojení se nepodařilo otevřít.</source>
        <translation>The local connection could not be opened.</translation>
    </message>
    <message>
        <source>Soukromou relaci nelze vytvořit.</source>
        <translation>The private session cannot be created.</translation>
    </message>
    <message>
        <source>Místní jádro ZARN se nepodařilo spustit.</source>
        <translation>The local ZARN engine could not be started.</translation>
    </message>
    <message>
        <source>Jádro ZARN požadavek nedokončilo. Zkontroluj spojení a zkus to znovu.</source>
        <translation>The ZARN engine did not complete the request. Check the connection and try again.</translation>
    </message>
    <message>
        <source>Pro novou peněženku zadej heslo alespoň o osmi znacích.</source>
        <translation>Enter a password of at least eight characters for a new wallet.</translation>
    </message>
    <message>
        <source>V tomto zařízení už je uložená nativní peněženka.</source>
        <translation>A native wallet is already stored on this device.</translation>
    </message>
    <message>
        <source>Otevírám místní peněženku…</source>
        <translation>Opening the local wallet…</translation>
    </message>
    <message>
        <source>Peněženku se nepodařilo odemknout. Zkontroluj heslo.</source>
        <translation>The wallet could not be unlocked. Check the password.</translation>
    </message>
    <message>
        <source>Peněženku se nepodařilo vytvořit. Při obnově ověř všechna slova i jejich pořadí.</source>
        <translation>The wallet could not be created. When restoring, check all the words and their order.</translation>
    </message>
    <message>
        <source>Jádro nevrátilo příjmovou adresu.</source>
        <translation>The engine returned no receiving address.</translation>
    </message>
    <message>
        <source>Peněženka je odemčená.</source>
        <translation>The wallet is unlocked.</translation>
    </message>
    <message>
        <source>Záznam rozpracované platby nelze načíst.</source>
        <translation>The record of the unfinished payment cannot be read.</translation>
    </message>
    <message>
        <source>Záznam rozpracované platby nelze ověřit.</source>
        <translation>The record of the unfinished payment cannot be verified.</translation>
    </message>
    <message>
        <source>Heslo nesouhlasí. Boží slova zůstávají skrytá.</source>
        <translation>The password does not match. God’s Words stay hidden.</translation>
    </message>
    <message>
        <source>Tato peněženka nemá obnovovací frázi.</source>
        <translation>This wallet has no recovery phrase.</translation>
    </message>
    <message>
        <source>Obnovovací frázi se nepodařilo načíst.</source>
        <translation>The recovery phrase could not be loaded.</translation>
    </message>
    <message>
        <source>Těžební odměna</source>
        <translation>Mining reward</translation>
    </message>
    <message>
        <source>Příjem</source>
        <translation>Received</translation>
    </message>
    <message>
        <source>Odesláno</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>Platba selhala</source>
        <translation>Payment failed</translation>
    </message>
    <message>
        <source>Čeká na potvrzení</source>
        <translation>Awaiting confirmation</translation>
    </message>
    <message>
        <source>Synchronizuji peněženku…</source>
        <translation>Synchronizing the wallet…</translation>
    </message>
    <message>
        <source>Výška hlavní sítě není dostupná.</source>
        <translation>The main network height is not available.</translation>
    </message>
    <message>
        <source>Synchronizace pokračuje…</source>
        <translation>Synchronization continues…</translation>
    </message>
    <message>
        <source>Výška peněženky není dostupná.</source>
        <translation>The wallet height is not available.</translation>
    </message>
    <message>
        <source>Jádro nevrátilo výsledek synchronizace.</source>
        <translation>The engine returned no synchronization result.</translation>
    </message>
    <message>
        <source>Synchronizace jádra selhala.</source>
        <translation>The engine's synchronization failed.</translation>
    </message>
    <message>
        <source>Ověřuji zůstatek peněženky…</source>
        <translation>Verifying the wallet balance…</translation>
    </message>
    <message>
        <source>Genesis už je utracený. Oprav historii peněženky.</source>
        <translation>Genesis has already been spent. Repair the wallet history.</translation>
    </message>
    <message>
        <source>Stav Genesis v blockchainu nelze ověřit.</source>
        <translation>The state of Genesis on the blockchain cannot be verified.</translation>
    </message>
    <message>
        <source>Zůstatek se nepodařilo ověřit.</source>
        <translation>The balance could not be verified.</translation>
    </message>
    <message>
        <source>Zadej nativní adresu příjemce a kladnou částku s nejvýše osmi desetinnými místy.</source>
        <translation>Enter a native recipient address and a positive amount with up to eight decimal places.</translation>
    </message>
    <message>
        <source>Zadej adresu příjemce a kladnou částku.</source>
        <translation>Enter the recipient's address and a positive amount.</translation>
    </message>
    <message>
        <source>Nahrávku nelze přiložit. Nahraj ji znovu nebo ji odeber.</source>
        <translation>Could not attach the recording. Record it again or remove it.</translation>
    </message>
    <message>
        <source>Nejprve dokonči synchronizaci peněženky.</source>
        <translation>Complete wallet synchronization first.</translation>
    </message>
    <message>
        <source>Připravuji platbu a počítám síťový poplatek…</source>
        <translation>Preparing the payment and calculating the network fee…</translation>
    </message>
    <message>
        <source>Neplatná adresa ZARN.</source>
        <translation>Invalid ZARN address.</translation>
    </message>
    <message>
        <source>Oltář potřebuje hlavní příjmovou adresu ZARN.</source>
        <translation>The Altar needs a primary ZARN receiving address.</translation>
    </message>
    <message>
        <source>Pro zprávu nebo zvuk použij hlavní příjmovou adresu ZARN.</source>
        <translation>Use the primary ZARN receiving address for messages or audio.</translation>
    </message>
    <message>
        <source>Pro platbu s variabilním symbolem použij hlavní adresu příjemce.</source>
        <translation>For a payment with a variable symbol, use the recipient’s primary address.</translation>
    </message>
    <message>
        <source>Variabilní symbol nesouhlasí s adresou příjemce.</source>
        <translation>The variable symbol does not match the receiving address.</translation>
    </message>
    <message>
        <source>Údaje připravené platby se neshodují.</source>
        <translation>The prepared payment details do not match.</translation>
    </message>
    <message>
        <source>Částky jednotlivých plateb vrácené jádrem se neshodují.</source>
        <translation>The individual amounts returned by the wallet core do not match.</translation>
    </message>
    <message>
        <source>Zkontroluj všechny příjemce, částky a poplatek jedné transakce.</source>
        <translation>Review all recipients, amounts and the fee for one transaction.</translation>
    </message>
    <message>
        <source>Před odesláním ověř příjemce, částku a poplatek.</source>
        <translation>Check the recipient, amount and fee before sending.</translation>
    </message>
    <message>
        <source>Genesis potřebuje nejprve převod na vlastní adresu. Použij Připravit převod Genesis.</source>
        <translation>Genesis first needs a conversion to your own address. Use Prepare genesis conversion.</translation>
    </message>
    <message>
        <source>Hromadnou platbu nelze sestavit jako jednu transakci. Zkontroluj dostupný zůstatek nebo zkrať seznam.</source>
        <translation>Could not build the batch payment as one transaction. Check the available balance or shorten the list.</translation>
    </message>
    <message>
        <source>Platbu se nepodařilo připravit. Ověř adresu, spojení a dostupný zůstatek včetně poplatku.</source>
        <translation>Payment could not be prepared. Check the address, connection and available balance including the fee.</translation>
    </message>
    <message>
        <source>Připravuji části velké platby a počítám celkový poplatek…</source>
        <translation>Preparing the payment parts and calculating the total fee…</translation>
    </message>
    <message>
        <source>Platba je pro místní záznam příliš velká. Zkus menší částku.</source>
        <translation>The payment is too large to save locally. Try a smaller amount.</translation>
    </message>
    <message>
        <source>Velkou platbu se nepodařilo připravit.</source>
        <translation>Could not prepare the large payment.</translation>
    </message>
    <message>
        <source>Služba zatím nepodporuje zprávy k platbám. Platba nebyla připravena; zkus to po aktualizaci služby.</source>
        <translation>The service does not support payment messages yet. The payment was not prepared; try again after the service is updated.</translation>
    </message>
    <message>
        <source>Platbu se nepodařilo bezpečně uložit.</source>
        <translation>Could not save the payment securely.</translation>
    </message>
    <message>
        <source>Předávám podepsanou platbu uzlu…</source>
        <translation>Submitting the signed payment to the node…</translation>
    </message>
    <message>
        <source>Uzel platbu přijal. Uložení peněženky ještě není potvrzené; ověření se zopakuje automaticky.</source>
        <translation>The node accepted the payment. Saving the wallet is not yet confirmed; verification will be repeated automatically.</translation>
    </message>
    <message>
        <source>Platba byla předána. Uložení zprávy nebo zvuku se dokončí automaticky; původní záznam zůstává zachovaný.</source>
        <translation>The payment was relayed. Saving the message or audio will finish automatically; the original record is preserved.</translation>
    </message>
    <message>
        <source>Platba byla předána. Záznam o předání se nepodařilo uzavřít.</source>
        <translation>Payment submitted. Could not finalize the submission record.</translation>
    </message>
    <message>
        <source>Transakce předána uzlu. Čeká na potvrzení v bloku.</source>
        <translation>The transaction was submitted to the node and is waiting for block confirmation.</translation>
    </message>
    <message>
        <source>Uzel platbu zatím neeviduje. Stejnou podepsanou transakci peněženka znovu předá automaticky.</source>
        <translation>The node has not recorded the payment yet. The wallet will automatically relay the same signed transaction again.</translation>
    </message>
    <message>
        <source>Stav platby zatím nelze ověřit. Záznam zůstává uložený a kontrola pokračuje automaticky.</source>
        <translation>The payment status cannot be verified yet. The record remains saved and verification continues automatically.</translation>
    </message>
    <message>
        <source>Síť transakci eviduje. Peněženka ověřuje místní záznam a použití mincí; kontrola pokračuje automaticky.</source>
        <translation>The network has recorded the transaction. The wallet is checking the local record and spent coins; verification continues automatically.</translation>
    </message>
    <message>
        <source>Ověřuji stav původní transakce v síti…</source>
        <translation>Checking the original transaction's status on the network…</translation>
    </message>
    <message>
        <source>Změna v adresáři čeká na uložení. Použij Zopakovat uložení adresáře.</source>
        <translation>An address book change is waiting to be saved. Use Retry saving the address book.</translation>
    </message>
    <message>
        <source>Adresář se nepodařilo ověřit. Zkus ho znovu načíst.</source>
        <translation>Could not verify the address book. Try loading it again.</translation>
    </message>
    <message>
        <source>Adresář se nepodařilo načíst. Uložené kontakty zůstávají v peněžence.</source>
        <translation>Could not load the address book. Saved contacts remain in the wallet.</translation>
    </message>
    <message>
        <source>Nejprve zopakuj uložení předchozí změny adresáře.</source>
        <translation>First retry saving the previous address book change.</translation>
    </message>
    <message>
        <source>Zadej jméno do 80 znaků a celou adresu ZARN.</source>
        <translation>Enter a name of up to 80 characters and a complete ZARN address.</translation>
    </message>
    <message>
        <source>Tato adresa už je v adresáři. Uprav existující kontakt.</source>
        <translation>This address is already in the address book. Edit the existing contact.</translation>
    </message>
    <message>
        <source>Kontakt se změnil. Znovu načti adresář.</source>
        <translation>The contact has changed. Reload the address book.</translation>
    </message>
    <message>
        <source>Ověřuji adresu příjemce…</source>
        <translation>Verifying the recipient's address…</translation>
    </message>
    <message>
        <source>Kontakt se nepodařilo uložit. Zkontroluj adresu a zkus to znovu.</source>
        <translation>Could not save the contact. Check the address and try again.</translation>
    </message>
    <message>
        <source>Kontakt je uložený.</source>
        <translation>Contact saved.</translation>
    </message>
    <message>
        <source>Kontakt je odstraněný.</source>
        <translation>Contact removed.</translation>
    </message>
    <message>
        <source>Kontakt se nepodařilo odstranit.</source>
        <translation>Could not remove the contact.</translation>
    </message>
    <message>
        <source>Ukládám změnu adresáře…</source>
        <translation>Saving the address book change…</translation>
    </message>
    <message>
        <source>Změna ještě není potvrzená na disku. Nezavírej peněženku a použij Zopakovat uložení adresáře.</source>
        <translation>The change is not yet confirmed on disk. Keep the wallet open and use Retry saving the address book.</translation>
    </message>
    <message>
        <source>Seznam hromadné platby je příliš dlouhý.</source>
        <translation>The batch payment list is too long.</translation>
    </message>
    <message>
        <source>Řádek %1: zadej adresu ZARN bez VS a kladnou částku s nejvýše osmi desetinnými místy.</source>
        <translation>Line %1: enter a ZARN address without a variable symbol and a positive amount with up to eight decimal places.</translation>
    </message>
    <message>
        <source>Řádek %1: příjemce už je v seznamu.</source>
        <translation>Line %1: the recipient is already on the list.</translation>
    </message>
    <message>
        <source>Celková částka je příliš vysoká.</source>
        <translation>The total amount is too high.</translation>
    </message>
    <message>
        <source>Hromadná platba potřebuje 2 až 100 příjemců.</source>
        <translation>A batch payment requires 2 to 100 recipients.</translation>
    </message>
    <message>
        <source>Ověřuji příjemce a počítám síťový poplatek…</source>
        <translation>Checking recipients and calculating the network fee…</translation>
    </message>
    <message>
        <source>Adresy příjemců se nepodařilo ověřit.</source>
        <translation>Could not verify the recipient addresses.</translation>
    </message>
    <message>
        <source>Příjemce %1 nemá platnou adresu ZARN bez VS.</source>
        <translation>Recipient %1 needs a valid ZARN address without a variable symbol.</translation>
    </message>
    <message>
        <source>Záložní záznam příjemce nelze uložit. Historie používá údaje nativního jádra.</source>
        <translation>The backup recipient record could not be saved. History uses native wallet data.</translation>
    </message>
    <message>
        <source>Nejprve vyřeš rozpracovanou platbu.</source>
        <translation>Resolve the pending payment first.</translation>
    </message>
    <message>
        <source>Opravuji historii peněženky…</source>
        <translation>Repairing wallet history…</translation>
    </message>
    <message>
        <source>Historie byla znovu načtena. Ověřuji zůstatek.</source>
        <translation>History was reloaded. Verifying balance.</translation>
    </message>
    <message>
        <source>Opravenou historii nelze uložit.</source>
        <translation>The repaired history could not be saved.</translation>
    </message>
    <message>
        <source>Oprava historie selhala.</source>
        <translation>History repair failed.</translation>
    </message>
    <message>
        <source>Před opravou se nepodařilo uložit peněženku.</source>
        <translation>The wallet could not be saved before repair.</translation>
    </message>
    <message>
        <source>Záznam farnosti se nepodařilo otevřít.</source>
        <translation>Could not open the parish record.</translation>
    </message>
    <message>
        <source>Záznam farnosti neodpovídá této peněžence nebo neobsahuje platný stav.</source>
        <translation>The parish record belongs to another wallet or contains an invalid status.</translation>
    </message>
    <message>
        <source>normální</source>
        <translation>normal</translation>
    </message>
    <message>
        <source>varování</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>pozastavená</source>
        <translation>suspended</translation>
    </message>
    <message>
        <source>Záznam farnosti načten.</source>
        <translation>Parish record loaded.</translation>
    </message>
    <message>
        <source>Ověřuji původní výstup Genesis…</source>
        <translation>Verifying the original genesis output…</translation>
    </message>
    <message>
        <source>Výstup Genesis není možné bezpečně převést.</source>
        <translation>The genesis output cannot be converted safely.</translation>
    </message>
    <message>
        <source>Žádný původní dostupný výstup Genesis. Další převod není potřeba.</source>
        <translation>No original available genesis output. No further conversion is needed.</translation>
    </message>
    <message>
        <source>Genesis už je potvrzeně utracený. Použij Opravit historii peněženky.</source>
        <translation>Genesis has already been spent. Use Repair wallet history.</translation>
    </message>
    <message>
        <source>Historie Genesis vyžaduje opravu.</source>
        <translation>Genesis history needs repair.</translation>
    </message>
    <message>
        <source>Stav původního výstupu Genesis nelze ověřit. Nic nebylo připraveno.</source>
        <translation>The original genesis output could not be verified. Nothing was prepared.</translation>
    </message>
    <message>
        <source>Genesis: jádro nevrátilo přesně jednu bezpečnou transakci.</source>
        <translation>Genesis: the core did not return exactly one safe transaction.</translation>
    </message>
    <message>
        <source>Genesis: nesouhlasí vstup, částka nebo síťový poplatek.</source>
        <translation>Genesis: input, amount or network fee mismatch.</translation>
    </message>
    <message>
        <source>Převod Genesis na vlastní adresu. Ověř částku a poplatek; nic zatím nebylo odesláno.</source>
        <translation>Genesis conversion to your own address. Check the amount and fee; nothing has been sent yet.</translation>
    </message>
    <message>
        <source>Převod Genesis nelze připravit.</source>
        <translation>Genesis conversion could not be prepared.</translation>
    </message>
    <message>
        <source>Záznam Genesis nelze ověřit.</source>
        <translation>The genesis record could not be verified.</translation>
    </message>
    <message>
        <source>Ověřuji převod Genesis v blockchainu…</source>
        <translation>Verifying the genesis conversion on the blockchain…</translation>
    </message>
    <message>
        <source>Převod Genesis zatím čeká na potvrzení.</source>
        <translation>Genesis conversion is still awaiting confirmation.</translation>
    </message>
    <message>
        <source>Stav převodu Genesis nelze ověřit.</source>
        <translation>Genesis conversion status could not be verified.</translation>
    </message>
    <message>
        <source>Původní výstup Genesis nebyl nalezen. Záznam zůstává zachován.</source>
        <translation>Original genesis output not found. The record is retained.</translation>
    </message>
    <message>
        <source>Původní výstup není potvrzeně utracený. Záznam zůstává zachován.</source>
        <translation>The original output is not confirmed spent. The record is retained.</translation>
    </message>
    <message>
        <source>Záznam převodu Genesis nelze bezpečně archivovat.</source>
        <translation>The genesis conversion record could not be safely archived.</translation>
    </message>
    <message>
        <source>Původní výstup Genesis nelze ověřit.</source>
        <translation>The original genesis output could not be verified.</translation>
    </message>
    <message>
        <source>Načítám potvrzenou Genesis transakci…</source>
        <translation>Loading the confirmed genesis transaction…</translation>
    </message>
    <message>
        <source>Potvrzenou Genesis transakci nelze bezpečně ověřit.</source>
        <translation>The confirmed genesis transaction could not be safely verified.</translation>
    </message>
    <message>
        <source>Před opravou se nepodařilo zálohovat historii peněženky.</source>
        <translation>Could not back up wallet history before repair.</translation>
    </message>
    <message>
        <source>Přímé načtení Genesis selhalo.</source>
        <translation>Direct genesis transaction scan failed.</translation>
    </message>
    <message>
        <source>Jádro zatím neověřilo vlastnictví převedených Genesis mincí.</source>
        <translation>The core has not verified ownership of the converted genesis coins.</translation>
    </message>
    <message>
        <source>Genesis transakce byla ověřena a načtena. Ověřuji zůstatek.</source>
        <translation>The genesis transaction was verified and scanned. Verifying balance.</translation>
    </message>
    <message>
        <source>Opravenou historii nelze ověřit.</source>
        <translation>The repaired history could not be verified.</translation>
    </message>
    <message>
        <source>Heslo nesouhlasí.</source>
        <translation>Incorrect password.</translation>
    </message>
    <message>
        <source>Podpis se nepodařilo vytvořit a ověřit. Zkus to znovu.</source>
        <translation>The signature could not be created and verified. Try again.</translation>
    </message>
    <message>
        <source>Výzva neodpovídá této adrese a síti ZARN.</source>
        <translation>The challenge does not match this address and the ZARN network.</translation>
    </message>
    <message>
        <source>Podpis je připraven pro přihlášení těžaře.</source>
        <translation>The miner login signature is ready.</translation>
    </message>
    <message>
        <source>Uzel zatím nepotvrdil aktivaci stakingu.</source>
        <translation>The node has not confirmed staking activation yet.</translation>
    </message>
    <message>
        <source>Staking se nepodařilo načíst. Ověř synchronizaci a zkus to znovu.</source>
        <translation>Could not load staking. Check synchronization and try again.</translation>
    </message>
    <message>
        <source>Zadej kladnou částku ZARN a vyber dobu vkladu.</source>
        <translation>Enter a positive amount in ZARN and select a term.</translation>
    </message>
    <message>
        <source>Připravuji stakingovou transakci a počítám poplatek…</source>
        <translation>Preparing the staking transaction and calculating the fee…</translation>
    </message>
    <message>
        <source>Jádro nevrátilo úplné údaje transakce.</source>
        <translation>The wallet engine returned incomplete transaction details.</translation>
    </message>
    <message>
        <source>Před odesláním ověř údaje stakingové transakce.</source>
        <translation>Review the staking transaction before sending.</translation>
    </message>
    <message>
        <source>Stakingovou transakci se nepodařilo připravit. Ověř synchronizaci a dostupný zůstatek.</source>
        <translation>Could not prepare the staking transaction. Check synchronization and the available balance.</translation>
    </message>
    <message>
        <source>Zůstatek %1 nepokryje částku %2 a poplatek.</source>
        <translation>The balance %1 does not cover the amount %2 and the fee.</translation>
    </message>
    <message>
        <source>Tato peněženka je otevřená v jiném okně nebo programu.</source>
        <translation>This wallet is open in another window or program.</translation>
    </message>
    <message>
        <source>Příjem zpráv a zvuku se zatím nepodařilo zapnout. Peněženka to zkusí znovu automaticky.</source>
        <translation>Message and audio reception could not be enabled yet. The wallet will retry automatically.</translation>
    </message>
    <message>
        <source>Příjem zpráv a zvuku je zapnutý pro tuto adresu.</source>
        <translation>Message and audio reception is enabled for this address.</translation>
    </message>
    <message>
        <source>K platbě není dostupná ověřená příloha. Doručení může ještě probíhat.</source>
        <translation>No verified attachment is available for this payment. Delivery may still be in progress.</translation>
    </message>
    <message>
        <source>Přehrávám ověřený zvuk k platbě.</source>
        <translation>Playing verified payment audio.</translation>
    </message>
    <message>
        <source>Zpráva k platbě byla ověřena a dešifrována.</source>
        <translation>The payment message was verified and decrypted.</translation>
    </message>
    <message>
        <source>Příjemce zatím nemá ověřený příjem příloh nebo služba neodpovídá. Otevření nové peněženky příjem zapne automaticky. Platbu lze připravit znovu po obnovení služby nebo bez přílohy.</source>
        <translation>The recipient does not yet have verified attachment reception or the service is not responding. Opening the new wallet enables reception automatically. You can prepare the payment again once the service recovers, or without an attachment.</translation>
    </message>
    <message>
        <source>Pro zprávu nebo zvuk k platbě zvol jinou peněženku než tuto.</source>
        <translation>Choose a different wallet from this one for a payment message or audio.</translation>
    </message>
    <message>
        <source>Zpráva nebo nahrávka není platná. Zpráva může mít nejvýše 4096 bajtů v UTF-8.</source>
        <translation>The message or recording is invalid. Messages may contain up to 4096 bytes in UTF-8.</translation>
    </message>
    <message>
        <source>Platba byla odeslána. Příloha je bezpečně uložená a její doručení se zopakuje automaticky.</source>
        <translation>The payment was sent. Its attachment is safely stored and delivery will be retried automatically.</translation>
    </message>
    <message>
        <source>Doručuji šifrovanou přílohu k platbě…</source>
        <translation>Delivering the encrypted payment attachment…</translation>
    </message>
    <message>
        <source>Platba byla odeslána a její příloha doručena do schránky příjemce.</source>
        <translation>The payment was sent and its attachment was delivered to the recipient's inbox.</translation>
    </message>
    <message>
        <source>Žádné zprávy ani zvukové přílohy nečekají na doručení.</source>
        <translation>No messages or audio attachments are waiting for delivery.</translation>
    </message>
    <message>
        <source>Rozpracovanou přílohu nelze načíst.</source>
        <translation>Could not load the pending attachment.</translation>
    </message>
    <message>
        <source>Rozpracovanou přílohu nelze ověřit.</source>
        <translation>Could not verify the pending attachment.</translation>
    </message>
    <message>
        <source>Peněženka je zamčená.</source>
        <translation>Wallet locked.</translation>
    </message>
    <message>
        <source>Řádek %1: %2</source>
        <translation>Line %1: %2</translation>
    </message>
    <message>
        <source>Jádro ZARN neuvedlo částky jednotlivých plateb, proto nebylo nic odesláno.</source>
        <translation>The wallet engine did not report the individual amounts, so nothing was sent.</translation>
    </message>
    <message>
        <source>Odeslaná platba selhala: uzel ji zahodil a nebude potvrzena. Můžeš ji poslat znovu.</source>
        <translation>The sent payment failed: the node dropped it and it will not be confirmed. You can send it again.</translation>
    </message>
    <message>
        <source>Síť ZARN teď není dostupná, a tak novou peněženku nelze bezpečně založit. Zkus to znovu, až bude spojení.</source>
        <translation>The ZARN network is unreachable right now, so a new wallet cannot be created safely. Try again once the connection is back.</translation>
    </message>
    <message>
        <source>Místní jádro peněženky (%1) neodpovědělo, a tak peněženka zůstává zamčená. Zkus to znovu.</source>
        <translation>The local wallet engine (%1) did not answer, so the wallet stays locked. Try again.</translation>
    </message>
    <message>
        <source>Spojení s jádrem peněženky se během předávání přerušilo a jádro platbu možná ještě předává. Peněženka ji ověřuje, dokud stav nerozhodne odpověď uzlu.</source>
        <translation>The connection to the wallet engine broke during the relay, and the engine may still be relaying the payment. The wallet keeps checking it until the node's answer settles it.</translation>
    </message>
    <message>
        <source>Místní jádro ZARN není dostupné: ve složce %2 chybí program %1.</source>
        <translation>The local ZARN engine is unavailable: the program %1 is missing from the folder %2.</translation>
    </message>
    <message>
        <source>Místní jádro ZARN není dostupné: program %1 ve složce %2 nelze spustit.</source>
        <translation>The local ZARN engine is unavailable: the program %1 in the folder %2 cannot be run.</translation>
    </message>
    <message>
        <source>Tato peněženka je otevřená v jiném okně nebo programu. Drží ji program %1 (proces %2) na počítači %3. Zavři ho tam; pokud ten počítač už neběží, smaž soubor %4 a zkus to znovu.</source>
        <translation>This wallet is open in another window or program. It is held by the program %1 (process %2) on the computer %3. Close it there; if that computer is no longer running, delete the file %4 and try again.</translation>
    </message>
    <message>
        <source>Tato peněženka je otevřená v jiném okně nebo programu. Drží ji jiné okno tohoto programu (proces %1); zamkni v něm peněženku a zkus to znovu.</source>
        <translation>This wallet is open in another window or program. Another window of this program holds it (process %1); lock the wallet there and try again.</translation>
    </message>
    <message>
        <source>Tato peněženka je otevřená v jiném okně nebo programu. Drží ji program %1 (proces %2) na tomto počítači; zamkni v něm peněženku nebo ho zavři a zkus to znovu.</source>
        <translation>This wallet is open in another window or program. It is held by the program %1 (process %2) on this computer; lock the wallet there or close that program, and try again.</translation>
    </message>
    <message>
        <source>Čeká na předání</source>
        <translation>Waiting to be relayed</translation>
    </message>
</context>
<context>
    <name>NodePage</name>
    <message>
        <source>Port veřejného peer spojení</source>
        <translation>Public peer connection port</translation>
    </message>
    <message>
        <source>Peněženka může provozovat vlastní ověřený uzel. Stažení probíhá z GitHubu a před spuštěním se kontroluje podpis vydavatele i obsah balíku.</source>
        <translation>The wallet can run its own verified node. It downloads from GitHub and checks both the publisher's signature and the package contents before starting.</translation>
    </message>
    <message>
        <source>Pro tento systém zatím není podepsaný balík ZARN uzlu. Tato peněženka může dál používat dostupné vzdálené uzly.</source>
        <translation>No signed ZARN node package is available for this system yet. This wallet can continue using available remote nodes.</translation>
    </message>
    <message>
        <source>Verze uzlu %1</source>
        <translation>Node version %1</translation>
    </message>
    <message>
        <source>Bloky: %1 / %2 · dostupné uzly: %3</source>
        <translation>Blocks: %1 / %2 · available nodes: %3</translation>
    </message>
    <message>
        <source>Ověřit nové vydání a spustit uzel</source>
        <translation>Verify the new release and start the node</translation>
    </message>
    <message>
        <source>Stáhnout a spustit vlastní uzel</source>
        <translation>Download and start your own node</translation>
    </message>
    <message>
        <source>Spustit už nainstalovaný uzel</source>
        <translation>Start the installed node</translation>
    </message>
    <message>
        <source>Zastavit uzel a vypnout jeho automatický start</source>
        <translation>Stop the node and disable its automatic startup</translation>
    </message>
    <message>
        <source>Spouštět vlastní uzel s peněženkou</source>
        <translation>Start your own node with the wallet</translation>
    </message>
    <message>
        <source>Spouštět peněženku se systémem</source>
        <translation>Start the wallet at sign-in</translation>
    </message>
    <message>
        <source>Ostatní ZARN uzly</source>
        <translation>Other ZARN nodes</translation>
    </message>
    <message>
        <source>Ulož známé veřejné ZARN peer adresy, každou na samostatný řádek. Pro spojení při výpadku Mivora přidej také uzel provozovaný na jiném serveru. Úplná kola blockchainu vždy ověřuje místní uzel.</source>
        <translation>Save known public ZARN peer addresses, one per line. To stay connected during a Mivora outage, also add a node hosted on another server. The local node always verifies complete blockchain rounds.</translation>
    </message>
    <message>
        <source>Nabízet veřejná data uzlu ostatním</source>
        <translation>Share the node's public data with others</translation>
    </message>
    <message>
        <source>Sdílí se veřejný blockchain a ověřené transakce. Soukromé RPC peněženky zůstává pouze na tomto zařízení. Pro příchozí spojení z internetu může být potřeba povolit zvolený port v routeru.</source>
        <translation>The public blockchain and verified transactions are shared. The wallet's private RPC remains on this device only. Incoming internet connections may require allowing the chosen port on your router.</translation>
    </message>
    <message>
        <source>Uložit síť uzlů</source>
        <translation>Save node network</translation>
    </message>
    <message>
        <source>Poslední požadavky peněženky obsloužil vlastní uzel (%1).</source>
        <translation>The wallet's latest requests were served by your own node (%1).</translation>
    </message>
    <message>
        <source>Poslední požadavky peněženky obsloužila brána provozovatele (%1).</source>
        <translation>The wallet's latest requests were served by the operator's gateway (%1).</translation>
    </message>
    <message>
        <source>Naposledy místo vlastního uzlu odpověděla brána provozovatele: %1.</source>
        <translation>The operator's gateway last answered in place of your own node: %1.</translation>
    </message>
</context>
<context>
    <name>PostQuantumBadge</name>
    <message>
        <source>PQ prostředky potvrzeny</source>
        <translation>PQ funds confirmed</translation>
    </message>
    <message>
        <source>Postkvantová ochrana neaktivní nebo neověřená</source>
        <translation>Post-quantum protection inactive or unverified</translation>
    </message>
    <message>
        <source>Záloha ověřena</source>
        <translation>Backup verified</translation>
    </message>
    <message>
        <source>Záloha uložena · čeká na ověření</source>
        <translation>Backup saved · verification pending</translation>
    </message>
    <message>
        <source>Stav zálohy nelze ověřit</source>
        <translation>Backup status cannot be verified</translation>
    </message>
    <message>
        <source>Záloha zatím neověřena</source>
        <translation>Backup not yet verified</translation>
    </message>
    <message>
        <source>Vlastním uzlem ověřeno: %1 ZARN v PQ výstupech. Nejde o potvrzení ochrany celého zůstatku.</source>
        <translation>Verified by your own node: %1 ZARN in PQ outputs. This does not certify protection of the entire balance.</translation>
    </message>
    <message>
        <source>Barevný štít se objeví až po ověření potvrzených prostředků na postkvantovém klíči.</source>
        <translation>The coloured shield appears only after confirmed funds on the post-quantum key are verified.</translation>
    </message>
</context>
<context>
    <name>PostQuantumProtection</name>
    <message>
        <source>Připravit nebo ověřit zálohu</source>
        <translation>Set up or verify a backup</translation>
    </message>
    <message>
        <source>Postkvantová ochrana</source>
        <translation>Post-quantum protection</translation>
    </message>
    <message>
        <source>Postkvantové převody ZARN jsou ve vývoji. V této verzi ještě nelze přesunout mince na postkvantovou adresu.</source>
        <translation>Post-quantum ZARN transfers are in development. This version cannot move coins to a post-quantum address yet.</translation>
    </message>
    <message>
        <source>Pokud nabídku odložíš, znovu ji otevřeš v Nastavení.</source>
        <translation>If you postpone this, you can open it again in Settings.</translation>
    </message>
    <message>
        <source>Znovu ověřit existující zálohu</source>
        <translation>Verify the existing backup again</translation>
    </message>
    <message>
        <source>Dokončit ověření uložené zálohy</source>
        <translation>Finish verifying the saved backup</translation>
    </message>
    <message>
        <source>Pro přípravu zálohy odemkni peněženku.</source>
        <translation>Unlock the wallet to set up a backup.</translation>
    </message>
    <message>
        <source>Toto sestavení nepodporuje přípravu postkvantové zálohy.</source>
        <translation>This build does not support post-quantum backup setup.</translation>
    </message>
    <message>
        <source>Teď ne</source>
        <translation>Not now</translation>
    </message>
    <message>
        <source>Zavřít</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>PostQuantumSetup</name>
    <message>
        <source>Uložit novou šifrovanou zálohu</source>
        <translation>Save new encrypted backup</translation>
    </message>
    <message>
        <source>Postkvantová záloha ZARN (*.zarnpq)</source>
        <translation>ZARN post-quantum backup (*.zarnpq)</translation>
    </message>
    <message>
        <source>Otevřít postkvantovou zálohu</source>
        <translation>Open post-quantum backup</translation>
    </message>
    <message>
        <source>Vytvoření klíče se nezdařilo.</source>
        <translation>The key could not be created.</translation>
    </message>
    <message>
        <source>Soubor se nepodařilo bezpečně uložit. Vyber nové prázdné umístění.</source>
        <translation>The file could not be saved safely. Choose a new, empty destination.</translation>
    </message>
    <message>
        <source>Ověření se nepodařilo uložit do této peněženky.</source>
        <translation>The verification result could not be saved for this wallet.</translation>
    </message>
    <message>
        <source>Soubor je uložený, ale místní stav se nepodařilo zapsat. Nezakládej další klíč; ověř právě uloženou zálohu.</source>
        <translation>The file is saved, but its local status could not be stored. Do not create another key; verify the backup you just saved.</translation>
    </message>
    <message>
        <source>Obnova se nezdařila. Zkontroluj soubor, kód a vybranou peněženku.</source>
        <translation>Recovery failed. Check the file, code and selected wallet.</translation>
    </message>
    <message>
        <source>Postkvantová záloha</source>
        <translation>Post-quantum backup</translation>
    </message>
    <message>
        <source>Uložený stav zálohy nelze bezpečně načíst. Nevytvářej nový klíč.</source>
        <translation>The saved backup state cannot be safely read. Do not create a new key.</translation>
    </message>
    <message>
        <source>Tato peněženka už má ověřenou zálohu. Můžeš znovu zkontrolovat soubor a kód.</source>
        <translation>This wallet already has a verified backup. You can check the file and recovery code again.</translation>
    </message>
    <message>
        <source>Vytvoř samostatný klíč pro budoucí platby. K jeho obnovení budeš potřebovat šifrovaný soubor a zvlášť uložený obnovovací kód.</source>
        <translation>Create an independent key for future payments. To restore it, you will need the encrypted file and a recovery code stored separately.</translation>
    </message>
    <message>
        <source>Vytvořit novou zálohu</source>
        <translation>Create a new backup</translation>
    </message>
    <message>
        <source>Ověřit existující zálohu</source>
        <translation>Verify an existing backup</translation>
    </message>
    <message>
        <source>Zapiš si celý obnovovací kód a ulož ho odděleně od souboru. Každý, kdo má obojí, může klíč obnovit.</source>
        <translation>Record the entire recovery code and keep it separate from the file. Anyone with both can restore the key.</translation>
    </message>
    <message>
        <source>Obnovovací kód</source>
        <translation>Recovery code</translation>
    </message>
    <message>
        <source>Uložil jsem si kód zvlášť.</source>
        <translation>I have stored the code separately.</translation>
    </message>
    <message>
        <source>Uložit šifrovaný soubor</source>
        <translation>Save encrypted file</translation>
    </message>
    <message>
        <source>Pro ověření obnovy vyber uložený soubor a zadej svůj kód.</source>
        <translation>Select the saved file and enter your code to test recovery.</translation>
    </message>
    <message>
        <source>Vybrat záložní soubor</source>
        <translation>Choose backup file</translation>
    </message>
    <message>
        <source>Vybrat jiný soubor</source>
        <translation>Choose another file</translation>
    </message>
    <message>
        <source>Ověřit obnovení klíče</source>
        <translation>Verify key recovery</translation>
    </message>
    <message>
        <source>Záloha ověřena. Obnovený klíč podepsal kontrolní zprávu. Tvoje dosavadní mince jsou stále na původních výstupech.</source>
        <translation>Backup verified. The restored key signed a test message. Your existing coins are still held in their original outputs.</translation>
    </message>
    <message>
        <source>Identifikátor obnoveného klíče</source>
        <translation>Restored key identifier</translation>
    </message>
    <message>
        <source>Zavřít</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Uložit</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Název souboru</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>Filtr</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Záloha je uložená v souboru %1</source>
        <translation>The backup is saved in the file %1</translation>
    </message>
</context>
<context>
    <name>PostQuantumVisibility</name>
    <message>
        <source>Viditelnost částky při postkvantovém převodu</source>
        <translation>Amount visibility for post-quantum transfers</translation>
    </message>
    <message>
        <source>Tato volba platí pro budoucí převody z této peněženky. Jejím uložením se nic neodesílá ani nezveřejňuje.</source>
        <translation>This choice applies to future transfers from this wallet. Saving it sends no coins and publishes no information.</translation>
    </message>
    <message>
        <source>Zachovat částku soukromou</source>
        <translation>Keep the amount private</translation>
    </message>
    <message>
        <source>Hodí se pro osobní úspory nebo výplaty. Ostatní částku na řetězci neuvidí. Dokud síť nepodporuje soukromý postkvantový převod, mince zůstanou pod dosavadní ochranou.</source>
        <translation>Useful for personal savings or wages. Other people cannot see the amount on the blockchain. Until the network supports private post-quantum transfers, your coins keep their current protection.</translation>
    </message>
    <message>
        <source>Povolit veřejnou částku</source>
        <translation>Allow a public amount</translation>
    </message>
    <message>
        <source>Hodí se pro sbírku nebo veřejný rozpočet. Každý si může ověřit částku a sledovat další pohyb těchto mincí. Před převodem částku ještě potvrdíš. Po zveřejnění ji už nelze skrýt.</source>
        <translation>Useful for a fundraiser or a public budget. Anyone can verify the amount and follow where these coins go next. You confirm the amount before sending. Once public, it cannot be hidden.</translation>
    </message>
    <message>
        <source>Odložit rozhodnutí</source>
        <translation>Decide later</translation>
    </message>
    <message>
        <source>Pro změnu volby odemkni peněženku.</source>
        <translation>Unlock the wallet to change this choice.</translation>
    </message>
    <message>
        <source>Volbu se nepodařilo uložit.</source>
        <translation>Could not save your choice.</translation>
    </message>
</context>
<context>
    <name>RecoveryWords</name>
    <message>
        <source>Vložený text je na obnovovací frázi příliš dlouhý (nejvýš %1 znaků). Nech v poli jen 25 slov.</source>
        <translation>The pasted text is too long for a recovery phrase (at most %1 characters). Leave only the 25 words in the field.</translation>
    </message>
    <message>
        <source>Slovo č. %1 není ze seznamu slov obnovovací fráze. Oprav ho, ostatní slova zůstávají.</source>
        <translation>Word %1 is not in the recovery phrase word list. Correct it; the other words stay as typed.</translation>
    </message>
    <message>
        <source>Obnovovací fráze má 25 slov, zadaných je %1. Doplň nebo oprav je, nic se nesmazalo.</source>
        <translation>A recovery phrase has 25 words; %1 were entered. Add or correct them, nothing was deleted.</translation>
    </message>
</context>
<context>
    <name>Runtime</name>
    <message>
        <source>Zadaná hesla se neshodují.</source>
        <translation>The passwords do not match.</translation>
    </message>
    <message>
        <source>Zadej obnovovací frázi.</source>
        <translation>Enter the recovery phrase.</translation>
    </message>
    <message>
        <source>Zadané údaje se při opakování neshodují.</source>
        <translation>The repeated entries do not match.</translation>
    </message>
    <message>
        <source>Připojuji se k poolu…</source>
        <translation>Connecting to the pool…</translation>
    </message>
    <message>
        <source>V cestě ti stojí peklo. Obnovuji spojení…</source>
        <translation>Hell is in your way. Reconnecting…</translation>
    </message>
    <message>
        <source>Těžba běží</source>
        <translation>Mining is active</translation>
    </message>
    <message>
        <source>Přihlašuji miner do poolu…</source>
        <translation>Logging the miner into the pool…</translation>
    </message>
    <message>
        <source>Pool poslal neplatnou odpověď.</source>
        <translation>The pool sent an invalid response.</translation>
    </message>
    <message>
        <source>Podíl odmítnut.</source>
        <translation>Share rejected.</translation>
    </message>
    <message>
        <source>Pool odmítl požadavek.</source>
        <translation>The pool rejected the request.</translation>
    </message>
    <message>
        <source>Pool nevrátil worker ID.</source>
        <translation>The pool did not return a worker ID.</translation>
    </message>
    <message>
        <source>Podíl přijat.</source>
        <translation>Share accepted.</translation>
    </message>
    <message>
        <source>Pool poslal neplatný mining job.</source>
        <translation>The pool sent an invalid mining job.</translation>
    </message>
    <message>
        <source>Nedostatek paměti pro těžbu.</source>
        <translation>Not enough memory for mining.</translation>
    </message>
    <message>
        <source>Příprava RandomX selhala.</source>
        <translation>RandomX preparation failed.</translation>
    </message>
    <message>
        <source>RandomX VM se nepodařilo vytvořit.</source>
        <translation>Could not create the RandomX VM.</translation>
    </message>
    <message>
        <source>Výkon byl snížen kvůli teplotě.</source>
        <translation>Performance was reduced due to heat.</translation>
    </message>
    <message>
        <source>Těžba zastavena.</source>
        <translation>Mining stopped.</translation>
    </message>
    <message>
        <source>Habemus blok! I viděl uzel, že hash je dobrý.</source>
        <translation>Habemus block! And the node saw that the hash was good.</translation>
    </message>
    <message>
        <source>Tři králové přinesli své dary.</source>
        <translation>The Three Kings have brought their gifts.</translation>
    </message>
    <message>
        <source>Padl ti anděl.</source>
        <translation>An angel has fallen for you.</translation>
    </message>
    <message>
        <source>Pool poslal nepodporovaný algoritmus.</source>
        <translation>The pool sent an unsupported algorithm.</translation>
    </message>
    <message>
        <source>Pool poslal nulový target.</source>
        <translation>The pool sent a zero target.</translation>
    </message>
    <message>
        <source>Údaje o dostupné paměti nejsou k dispozici. Těžba se nespustila.</source>
        <translation>Available memory information is unavailable. Mining did not start.</translation>
    </message>
    <message>
        <source>Android hlásí nedostatek paměti. Těžba je zastavena.</source>
        <translation>Android reports memory pressure. Mining is stopped.</translation>
    </message>
    <message>
        <source>Pro RandomX nezbývá dost paměti s rezervou pro systém.</source>
        <translation>Not enough memory remains for RandomX with a system reserve.</translation>
    </message>
    <message>
        <source>Android hlásí silné přehřívání. Těžba je zastavena.</source>
        <translation>Android reports severe thermal throttling. Mining is stopped.</translation>
    </message>
    <message>
        <source>Pro celý dataset nezbývá dost paměti. Používám light režim.</source>
        <translation>Not enough memory is available for the full dataset. Using light mode.</translation>
    </message>
    <message>
        <source>Android omezuje výkon kvůli teplotě. Používám light režim při 25 %.</source>
        <translation>Android is limiting performance due to heat. Using light mode at 25%.</translation>
    </message>
    <message>
        <source>Pro tuto relaci zůstává bezpečnější light režim.</source>
        <translation>The safer light mode remains active for this session.</translation>
    </message>
    <message>
        <source>Příprava RandomX selhala; paměť byla uvolněna.</source>
        <translation>RandomX preparation failed; memory was released.</translation>
    </message>
    <message>
        <source>Připravuji RandomX cache…</source>
        <translation>Preparing the RandomX cache…</translation>
    </message>
    <message>
        <source>RandomX cache se nepodařilo vytvořit.</source>
        <translation>Could not create the RandomX cache.</translation>
    </message>
    <message>
        <source>Parametry RandomX datasetu neodpovídají rx/0.</source>
        <translation>RandomX dataset parameters do not match rx/0.</translation>
    </message>
    <message>
        <source>Připravuji celý RandomX dataset…</source>
        <translation>Preparing the full RandomX dataset…</translation>
    </message>
    <message>
        <source>JIT není dostupné. Používám interpretovaný výpočet.</source>
        <translation>JIT is unavailable. Using the interpreter.</translation>
    </message>
    <message>
        <source>RandomX je připraven.</source>
        <translation>RandomX is ready.</translation>
    </message>
    <message>
        <source>Pool zadává příliš snadnou práci: posílám mu nejvýše 8 podílů za sekundu, ostatní zahazuji.</source>
        <translation>The pool hands out work that is far too easy: sending it at most 8 shares a second and dropping the rest.</translation>
    </message>
    <message>
        <source>Podíly přijaty.</source>
        <translation>Shares accepted.</translation>
    </message>
    <message>
        <source>Podíly odmítnuty.</source>
        <translation>Shares rejected.</translation>
    </message>
</context>
<context>
    <name>SettingsPage</name>
    <message>
        <source>Postkvantová ochrana</source>
        <translation>Post-quantum protection</translation>
    </message>
    <message>
        <source>Aktualizace peněženky</source>
        <translation>Wallet updates</translation>
    </message>
    <message>
        <source>Nainstalovaná verze %1</source>
        <translation>Installed version %1</translation>
    </message>
    <message>
        <source>Automaticky hledat aktualizace</source>
        <translation>Check for updates automatically</translation>
    </message>
    <message>
        <source>Spustit peněženku se systémem</source>
        <translation>Start wallet at sign-in</translation>
    </message>
    <message>
        <source>Spustit těžbu po startu peněženky</source>
        <translation>Start mining when the wallet opens</translation>
    </message>
    <message>
        <source>Vlastní ZARN uzel</source>
        <translation>Own ZARN node</translation>
    </message>
    <message>
        <source>Reklamy</source>
        <translation>Advertisements</translation>
    </message>
    <message>
        <source>Jazyk</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Připomínat při otevření peněženky</source>
        <translation>Remind me when I open the wallet</translation>
    </message>
    <message>
        <source>Těžba se spustí i se zamčenou peněženkou. Použije uloženou veřejnou adresu.</source>
        <translation>Mining starts while the wallet stays locked. It uses the saved public address.</translation>
    </message>
    <message>
        <source>Odemkni peněženku jednou, aby se uložila její veřejná adresa pro těžbu.</source>
        <translation>Unlock the wallet once to save its public mining address.</translation>
    </message>
    <message>
        <source>Oznámení a zvuky</source>
        <translation>Notifications and sounds</translation>
    </message>
    <message>
        <source>Upozornit na příchozí platbu</source>
        <translation>Notify me of incoming payments</translation>
    </message>
    <message>
        <source>Zvuk oznámení</source>
        <translation>Notification sound</translation>
    </message>
    <message>
        <source>Vybrat vlastní zvuk</source>
        <translation>Choose a sound file</translation>
    </message>
    <message>
        <source>Vybraný zvuk: vlastní soubor</source>
        <translation>Selected sound: custom file</translation>
    </message>
    <message>
        <source>Vybraný zvuk: ZARN</source>
        <translation>Selected sound: ZARN</translation>
    </message>
    <message>
        <source>Použít zvuk ZARN</source>
        <translation>Use ZARN sound</translation>
    </message>
    <message>
        <source>Vyzkoušet oznámení</source>
        <translation>Test notification</translation>
    </message>
    <message>
        <source>Oznámení jsou zobrazena v otevřené desktopové aplikaci. Po ukončení peněženky nejsou doručována.</source>
        <translation>Notifications appear in the running desktop app. They are not delivered after the wallet is closed.</translation>
    </message>
    <message>
        <source>Zvuk (*.wav *.mp3 *.ogg *.flac *.m4a)</source>
        <translation>Audio (*.wav *.mp3 *.ogg *.flac *.m4a)</translation>
    </message>
    <message>
        <source>Automaticky hledat a stahovat aktualizace</source>
        <translation>Automatically check for and download updates</translation>
    </message>
    <message>
        <source>Automaticky přehrát zvuk nové platby</source>
        <translation>Automatically play sound for new payments</translation>
    </message>
    <message>
        <source>Povolit snímky obrazovky</source>
        <translation>Allow screenshots</translation>
    </message>
    <message>
        <source>Zkontrolovat aktualizace</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <source>Je dostupná verze %1.</source>
        <translation>Version %1 is available.</translation>
    </message>
    <message>
        <source>Otevřít oficiální stažení</source>
        <translation>Open official downloads</translation>
    </message>
    <message>
        <source>Nainstalovat ověřenou aktualizaci</source>
        <translation>Install verified update</translation>
    </message>
    <message>
        <source>Stáhnout ověřenou aktualizaci</source>
        <translation>Download verified update</translation>
    </message>
</context>
<context>
    <name>StakingPage</name>
    <message>
        <source>Aktivace stakingu od bloku %1</source>
        <translation>Staking activates at block %1</translation>
    </message>
    <message>
        <source>Výška hlavní sítě zatím není dostupná.</source>
        <translation>The main network height is not available yet.</translation>
    </message>
    <message>
        <source>Do aktivace zbývá bloků %1.</source>
        <translation>Blocks left until activation: %1.</translation>
    </message>
    <message>
        <source>Počkej na dosynchronizování peněženky.</source>
        <translation>Wait for the wallet to finish synchronising.</translation>
    </message>
    <message>
        <source>Staking je aktivní.</source>
        <translation>Staking is active.</translation>
    </message>
    <message>
        <source>Načti vklady a ověř dostupnost stakingu.</source>
        <translation>Load your deposits to check that staking is available.</translation>
    </message>
    <message>
        <source>Načíst moje vklady</source>
        <translation>Load my deposits</translation>
    </message>
    <message>
        <source>Nejprve dokonči rozpracovanou platbu v kapitole Odeslat.</source>
        <translation>First finish the pending payment in the Send chapter.</translation>
    </message>
    <message>
        <source>Nový vklad</source>
        <translation>New deposit</translation>
    </message>
    <message>
        <source>Částka v ZARN</source>
        <translation>Amount in ZARN</translation>
    </message>
    <message>
        <source>Doba vkladu · %1 dní</source>
        <translation>Deposit term · %1 days</translation>
    </message>
    <message>
        <source>Doba vkladu</source>
        <translation>Deposit term</translation>
    </message>
    <message>
        <source>Zkontrolovat vklad</source>
        <translation>Review deposit</translation>
    </message>
    <message>
        <source>Moje vklady</source>
        <translation>My deposits</translation>
    </message>
    <message>
        <source>Zatím nemáš žádný vklad.</source>
        <translation>You have no deposits yet.</translation>
    </message>
    <message>
        <source>%1 ZARN · %2 dní</source>
        <translation>%1 ZARN · %2 days</translation>
    </message>
    <message>
        <source>Vybráno</source>
        <translation>Withdrawn</translation>
    </message>
    <message>
        <source>Zkontrolovat výběr</source>
        <translation>Review withdrawal</translation>
    </message>
    <message>
        <source>Vklad · %1 ZARN na %2 dní</source>
        <translation>Deposit · %1 ZARN for %2 days</translation>
    </message>
    <message>
        <source>Výběr vkladu · jistina %1 ZARN</source>
        <translation>Deposit withdrawal · principal %1 ZARN</translation>
    </message>
    <message>
        <source>Síťový poplatek · %1 ZARN</source>
        <translation>Network fee · %1 ZARN</translation>
    </message>
    <message>
        <source>Při výběru před koncem sjednané doby se odměna nevyplatí.</source>
        <translation>If you withdraw before the agreed term ends, no reward is paid.</translation>
    </message>
    <message>
        <source>Zopakovat předání transakce</source>
        <translation>Resubmit transaction</translation>
    </message>
    <message>
        <source>Potvrdit a odeslat</source>
        <translation>Confirm and send</translation>
    </message>
    <message>
        <source>Zrušit</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Vklad odeslán. Mezi vklady se objeví po potvrzení v bloku.
ID transakce %1</source>
        <translation>Deposit sent. It appears among your deposits once it is confirmed in a block.
Transaction ID %1</translation>
    </message>
</context>
<context>
    <name>TamrAmount</name>
    <message>
        <source>Částka „%1“ může znamenat %2 ZARN, nebo %3 ZARN. Napiš ji znovu: desetinná místa odděl znakem „%4“ a tisíce neodděluj.</source>
        <translation>The amount “%1” could mean %2 ZARN or %3 ZARN. Type it again: separate the decimals with “%4” and do not group thousands.</translation>
    </message>
    <message>
        <source>Částku „%1“ nelze přijmout: desetinná místa odděl znakem „%2“. Myslíš %3 ZARN?</source>
        <translation>The amount “%1” cannot be accepted: separate the decimals with “%2”. Did you mean %3 ZARN?</translation>
    </message>
    <message>
        <source>Částku „%1“ nelze přijmout: tisíce neodděluj mezerou ani tečkou či čárkou. Myslíš %2 ZARN?</source>
        <translation>The amount “%1” cannot be accepted: do not separate thousands with a space, point or comma. Did you mean %2 ZARN?</translation>
    </message>
</context>
<context>
    <name>Wallet</name>
    <message>
        <source>Zvuk může trvat nejvýše 30 sekund.</source>
        <translation>Audio must be no longer than 30 seconds.</translation>
    </message>
    <message>
        <source>Nahrávku se nepodařilo uložit.</source>
        <translation>Could not save the recording.</translation>
    </message>
    <message>
        <source>Nahrávku se nepodařilo přehrát.</source>
        <translation>Could not play the recording.</translation>
    </message>
    <message>
        <source>Nepodařilo se vytvořit dočasný adresář pro zvuk.</source>
        <translation>Could not create a temporary audio folder.</translation>
    </message>
    <message>
        <source>Povol přístup k mikrofonu v nastavení systému.</source>
        <translation>Allow microphone access in system settings.</translation>
    </message>
    <message>
        <source>Systém nenašel dostupný mikrofon.</source>
        <translation>No microphone is available.</translation>
    </message>
    <message>
        <source>Systém nemá dostupný kodek Opus ani AAC.</source>
        <translation>The system has neither an Opus nor an AAC codec available.</translation>
    </message>
    <message>
        <source>Nahrávka je prázdná nebo překročila velikostní limit.</source>
        <translation>The recording is empty or exceeds the size limit.</translation>
    </message>
    <message>
        <source>Vyber místní MP3 soubor.</source>
        <translation>Choose a local MP3 file.</translation>
    </message>
    <message>
        <source>MP3 soubor nelze otevřít.</source>
        <translation>The MP3 file could not be opened.</translation>
    </message>
    <message>
        <source>MP3 musí být platná nahrávka do 30 sekund a 512 kB.</source>
        <translation>MP3 must be valid audio up to 30 seconds and 512 kB.</translation>
    </message>
    <message>
        <source>MP3 soubor se nepodařilo přiložit.</source>
        <translation>The MP3 file could not be attached.</translation>
    </message>
    <message>
        <source>Nahrávku se nepodařilo uložit k přehrání.</source>
        <translation>Could not save the recording for playback.</translation>
    </message>
    <message>
        <source>Zadej adresu příjemce pro koncept.</source>
        <translation>Enter a recipient address for the draft.</translation>
    </message>
    <message>
        <source>Poznámka může mít nejvýše 280 znaků.</source>
        <translation>The note can contain up to 280 characters.</translation>
    </message>
    <message>
        <source>Zadej částku s nejvýše osmi desetinnými místy.</source>
        <translation>Enter an amount with up to eight decimal places.</translation>
    </message>
    <message>
        <source>Částka překračuje rozsah peněženky.</source>
        <translation>The amount exceeds the wallet's supported range.</translation>
    </message>
    <message>
        <source>Zadej kladnou částku.</source>
        <translation>Enter a positive amount.</translation>
    </message>
    <message>
        <source>Nahrávání se zastavilo: nahrávka dosáhla nejvyšší délky 30 sekund.</source>
        <translation>Recording stopped: the clip reached its maximum length of 30 seconds.</translation>
    </message>
    <message>
        <source>Zvuk nejde nahrát ani přehrát: vedle programu chybí jeho zvukový modul.</source>
        <translation>Cannot record or play sound: the program's sound module is missing from its folder.</translation>
    </message>
</context>
<context>
    <name>WalletAds</name>
    <message>
        <source>Ověř odměnu, denní limit a dvoupísmenný kód země.</source>
        <translation>Check the reward, daily limit, and two-letter country code.</translation>
    </message>
    <message>
        <source>Nabídka pro příjem reklam byla uložena.</source>
        <translation>Ad preferences saved.</translation>
    </message>
    <message>
        <source>Denní limit reklam je vyčerpán.</source>
        <translation>Daily ad limit reached.</translation>
    </message>
    <message>
        <source>Katalog reklam ZARN teď není dostupný.</source>
        <translation>The ZARN ads catalog is currently unavailable.</translation>
    </message>
    <message>
        <source>Katalog reklam ZARN nelze načíst.</source>
        <translation>The ZARN ads catalog could not be loaded.</translation>
    </message>
    <message>
        <source>Pro tvoje nastavení teď není schválená kampaň.</source>
        <translation>No approved campaign currently matches your preferences.</translation>
    </message>
    <message>
        <source>Odkaz kampaně se nepodařilo otevřít v prohlížeči.</source>
        <translation>The campaign link could not be opened in a browser.</translation>
    </message>
</context>
<context>
    <name>WalletBooks</name>
    <message>
        <source>Seznam peněženek se nepodařilo ověřit.</source>
        <translation>The wallet list could not be verified.</translation>
    </message>
    <message>
        <source>Nejdřív dokonči nebo zruš rozpracovanou platbu.</source>
        <translation>First finish or cancel the pending payment.</translation>
    </message>
    <message>
        <source>Výběr peněženky se nepodařilo uložit.</source>
        <translation>The wallet choice could not be saved.</translation>
    </message>
    <message>
        <source>Vybraná peněženka je připravená k odemčení.</source>
        <translation>The selected wallet is ready to unlock.</translation>
    </message>
    <message>
        <source>Zkontroluj heslo peněženky.</source>
        <translation>Check the wallet password.</translation>
    </message>
    <message>
        <source>Zadej všech 25 slov nativní zálohy ve správném pořadí.</source>
        <translation type="vanished">Enter all 25 words of the native backup in the right order.</translation>
    </message>
    <message>
        <source>Vyber záložní soubor a zadej vlastní slova.</source>
        <translation>Choose the backup file and enter your own words.</translation>
    </message>
    <message>
        <source>Vyber záložní soubor mimo složku peněženky.</source>
        <translation>Choose a backup file outside the wallet folder.</translation>
    </message>
    <message>
        <source>Pro novou peněženku nelze vytvořit složku.</source>
        <translation>No folder can be created for the new wallet.</translation>
    </message>
    <message>
        <source>Připravuji peněženku…</source>
        <translation>Preparing the wallet…</translation>
    </message>
    <message>
        <source>Záložní soubor se nepodařilo načíst.</source>
        <translation>The backup file could not be read.</translation>
    </message>
    <message>
        <source>Místní jádro se nepodařilo otevřít.</source>
        <translation>The local engine could not be opened.</translation>
    </message>
    <message>
        <source>Jádro odmítlo operaci. Zkontroluj slova a vybranou zálohu.</source>
        <translation>The engine refused the operation. Check the words and the chosen backup.</translation>
    </message>
    <message>
        <source>Jádro nevrátilo nativní adresu ZARN.</source>
        <translation>The engine returned no native ZARN address.</translation>
    </message>
    <message>
        <source>Tuto adresu už máš mezi uloženými peněženkami.</source>
        <translation>This address is already among your saved wallets.</translation>
    </message>
    <message>
        <source>Záloha neobsahuje nativní peněženku s 25 slovy.</source>
        <translation>The backup holds no native wallet with 25 words.</translation>
    </message>
    <message>
        <source>Uložení a kontrola záložního souboru se nezdařily.</source>
        <translation>Saving and checking the backup file failed.</translation>
    </message>
    <message>
        <source>Ověření nové peněženky selhalo.</source>
        <translation>Verifying the new wallet failed.</translation>
    </message>
    <message>
        <source>Stav původní peněženky se změnil. Otevři ji a zkus to znovu.</source>
        <translation>The original wallet has changed. Open it and try again.</translation>
    </message>
    <message>
        <source>Nová peněženka je vybraná.</source>
        <translation>The new wallet is selected.</translation>
    </message>
    <message>
        <source>Jádro slova nepřijalo. Zkontroluj všechna slova i jejich pořadí.</source>
        <translation>The core did not accept the words. Check every word and their order.</translation>
    </message>
    <message>
        <source>Síť ZARN teď není dostupná, a tak novou peněženku nelze bezpečně založit. Zkus to znovu, až bude spojení.</source>
        <translation>The ZARN network is unreachable right now, so a new wallet cannot be created safely. Try again once the connection is back.</translation>
    </message>
</context>
<context>
    <name>WalletUpdates</name>
    <message>
        <source>Pro tuto platformu není dostupný kanál aktualizací.</source>
        <translation>Updates are unavailable for this platform.</translation>
    </message>
    <message>
        <source>Kontroluji aktualizace…</source>
        <translation>Checking for updates…</translation>
    </message>
    <message>
        <source>Vydání se nepodařilo ověřit. Zkus to znovu.</source>
        <translation>Could not check the release. Try again.</translation>
    </message>
    <message>
        <source>Novější verze peněženky není dostupná.</source>
        <translation>There is no newer wallet version available.</translation>
    </message>
    <message>
        <source>Stránku vydání se nepodařilo otevřít.</source>
        <translation>Could not open the release page.</translation>
    </message>
    <message>
        <source>Ověřená aktualizace je připravena.</source>
        <translation>The verified update is ready.</translation>
    </message>
    <message>
        <source>Stažení nebo ověření podpisu aktualizace selhalo.</source>
        <translation>The update download or signature verification failed.</translation>
    </message>
</context>
<context>
    <name>ZarnNodeHost</name>
    <message>
        <source>Zadej port 1024–65535 a nejvýše 16 adres uzlů.</source>
        <translation>Enter a port 1024–65535 and at most 16 node addresses.</translation>
    </message>
    <message>
        <source>Každý uzel musí mít úplnou HTTP nebo HTTPS adresu bez hesla a fragmentu.</source>
        <translation>Every node needs a complete HTTP or HTTPS address without a password or fragment.</translation>
    </message>
    <message>
        <source>Ulož 1 až 16 známých ZARN peer adres.</source>
        <translation>Save 1 to 16 known ZARN peer addresses.</translation>
    </message>
    <message>
        <source>Ověřený uzel je připravený ke spuštění.</source>
        <translation>The verified node is ready to start.</translation>
    </message>
    <message>
        <source>Vlastní ZARN uzel ještě není nainstalovaný.</source>
        <translation>Your own ZARN node is not installed yet.</translation>
    </message>
    <message>
        <source>Pro tento systém zatím není ověřený ZARN uzel.</source>
        <translation>There is no verified ZARN node for this system yet.</translation>
    </message>
    <message>
        <source>Uložený balík uzlu neprošel kontrolou. Stahuji ověřenou náhradu…</source>
        <translation>The stored node package failed its check. Downloading a verified replacement…</translation>
    </message>
    <message>
        <source>Instalace uzlu byla zastavena před aktivací.</source>
        <translation>The node installation was stopped before activation.</translation>
    </message>
    <message>
        <source>Vlastní uzel je vypnutý. Automatické spuštění uzlu je vypnuté.</source>
        <translation>Your own node is off. The node's automatic start is off.</translation>
    </message>
    <message>
        <source>Automatické spuštění uzlu se nepodařilo uložit.</source>
        <translation>The node's automatic start could not be saved.</translation>
    </message>
    <message>
        <source>Uzel běží. Ověřuji ZARN síť a místní spojení…</source>
        <translation>The node is running. Verifying the ZARN network and the local connection…</translation>
    </message>
    <message>
        <source>Vlastní uzel je vypnutý.</source>
        <translation>Your own node is off.</translation>
    </message>
    <message>
        <source>Nové vydání uzlu se nepodařilo ověřit při spuštění.</source>
        <translation>The new node release could not be verified at start.</translation>
    </message>
    <message>
        <source>Uzel se nepodařilo spustit: %1</source>
        <translation>The node could not be started: %1</translation>
    </message>
    <message>
        <source>Uzel se přerušil. Za %1 s jej automaticky spustím znovu.</source>
        <translation>The node stopped unexpectedly. It will restart automatically in %1 s.</translation>
    </message>
    <message>
        <source>Vlastní uzel je ověřený a synchronizovaný. Peněženka používá místní spojení.</source>
        <translation type="vanished">Your own node is verified and synchronised. The wallet uses the local connection.</translation>
    </message>
    <message>
        <source>Uzel se synchronizuje s ostatními ZARN uzly…</source>
        <translation>The node is synchronising with other ZARN nodes…</translation>
    </message>
    <message>
        <source>Nastavení ostatních uzlů se nepodařilo uložit.</source>
        <translation>The settings of the other nodes could not be saved.</translation>
    </message>
    <message>
        <source>Adresář pro uzel nelze vytvořit.</source>
        <translation>The node folder cannot be created.</translation>
    </message>
    <message>
        <source>Uzel právě instaluje jiná spuštěná peněženka.</source>
        <translation>Another running wallet is installing the node right now.</translation>
    </message>
    <message>
        <source>Hledám podepsané vydání ZARN uzlu na GitHubu…</source>
        <translation>Looking for a signed ZARN node release on GitHub…</translation>
    </message>
    <message>
        <source>Seznam uzlů z GitHubu se nepodařilo načíst. Stávající uzel zůstává zachován.</source>
        <translation>The node list could not be loaded from GitHub. The existing node is kept.</translation>
    </message>
    <message>
        <source>Dočasný adresář pro stažení nelze vytvořit.</source>
        <translation>The temporary download folder cannot be created.</translation>
    </message>
    <message>
        <source>Stahuji ověřený ZARN uzel…</source>
        <translation>Downloading the verified ZARN node…</translation>
    </message>
    <message>
        <source>Stažení uzlu není úplné nebo nesouhlasí podepsaný kontrolní součet.</source>
        <translation>The node download is incomplete or does not match the signed checksum.</translation>
    </message>
    <message>
        <source>Ověřený balík uzlu nelze uložit.</source>
        <translation>The verified node package cannot be saved.</translation>
    </message>
    <message>
        <source>Poškozený balík uzlu se nepodařilo bezpečně nahradit ověřenou kopií.</source>
        <translation>The damaged node package could not be safely replaced by a verified copy.</translation>
    </message>
    <message>
        <source>Balík uzlu nelze zkopírovat do instalačního adresáře.</source>
        <translation>The node package cannot be copied into the installation folder.</translation>
    </message>
    <message>
        <source>Ověřenou instalaci uzlu se nepodařilo dokončit.</source>
        <translation>The verified node installation could not be completed.</translation>
    </message>
    <message>
        <source>Podpis a kontrolní součet uzlu byly ověřeny.</source>
        <translation>The node's signature and checksum were verified.</translation>
    </message>
    <message>
        <source> Předchozí ověřená verze zůstává zachována.</source>
        <translation> The previous verified version is kept.</translation>
    </message>
    <message>
        <source>V systému chybí nástroj tar potřebný pro rozbalení ověřeného uzlu.</source>
        <translation type="vanished">The system lacks the tar tool needed to unpack the verified node.</translation>
    </message>
    <message>
        <source>Kontroluji soubory uzlu a kompatibilitu systému…</source>
        <translation>Checking the node's files and system compatibility…</translation>
    </message>
    <message>
        <source>Pracovní adresář uzlu nelze vytvořit.</source>
        <translation>The node's working folder cannot be created.</translation>
    </message>
    <message>
        <source>Ověřený archiv uzlu nelze přečíst.</source>
        <translation>The verified node archive cannot be read.</translation>
    </message>
    <message>
        <source>Archiv uzlu obsahuje nepovolené cesty nebo odkazy.</source>
        <translation>The node archive contains forbidden paths or links.</translation>
    </message>
    <message>
        <source>Ověřený archiv uzlu se nepodařilo rozbalit.</source>
        <translation>The verified node archive could not be unpacked.</translation>
    </message>
    <message>
        <source>Rozbalený uzel obsahuje nepovolené soubory.</source>
        <translation>The unpacked node contains forbidden files.</translation>
    </message>
    <message>
        <source>Spustitelný soubor uzlu neodpovídá podepsanému vydání.</source>
        <translation>The node's executable does not match the signed release.</translation>
    </message>
    <message>
        <source>Uzel nelze připravit ke spuštění.</source>
        <translation>The node cannot be prepared to start.</translation>
    </message>
    <message>
        <source>Stažený uzel tento systém nepodporuje. Peněženka zůstává dostupná.</source>
        <translation>The downloaded node does not support this system. The wallet remains available.</translation>
    </message>
    <message>
        <source> Aktuální linuxový balík vyžaduje glibc 2.38 a Boost 1.83.</source>
        <translation> The current Linux package requires glibc 2.38 and Boost 1.83.</translation>
    </message>
    <message>
        <source>Datový adresář uzlu nelze vytvořit.</source>
        <translation>The node's data folder cannot be created.</translation>
    </message>
    <message>
        <source>Datový adresář patří jiné síti. Nebyl změněn.</source>
        <translation>The data folder belongs to another network. It was not changed.</translation>
    </message>
    <message>
        <source>Datový adresář není prázdný nebo jej nelze označit jako ZARN mainnet.</source>
        <translation>The data folder is not empty or cannot be marked as ZARN mainnet.</translation>
    </message>
    <message>
        <source>Volné místní porty uzlu nelze rezervovat.</source>
        <translation>Free local ports for the node cannot be reserved.</translation>
    </message>
    <message>
        <source>Spouštím vlastní ZARN uzel…</source>
        <translation>Starting your own ZARN node…</translation>
    </message>
    <message>
        <source>Místní uzel hlásí jinou síť nebo pravidla. Platby přes něj jsou blokované.</source>
        <translation>The local node reports another network or rules. Payments through it are blocked.</translation>
    </message>
    <message>
        <source>Čekám na místní ZARN uzel…</source>
        <translation>Waiting for the local ZARN node…</translation>
    </message>
    <message>
        <source>Ověřenou aktivní verzi uzlu nelze uložit.</source>
        <translation>The verified active node version cannot be saved.</translation>
    </message>
    <message>
        <source>ZARN síť ověřena. Synchronizuji úplná kola s ostatními uzly…</source>
        <translation>ZARN network verified. Synchronising complete rounds with other nodes…</translation>
    </message>
    <message>
        <source>Genesis místního uzlu nesouhlasí s ZARN mainnet. Uzel nebude použit.</source>
        <translation>The local node's genesis does not match ZARN mainnet. The node will not be used.</translation>
    </message>
    <message>
        <source>Ukončuji uzel, který zůstal po předchozím běhu peněženky…</source>
        <translation>Ending the node left running by an earlier run of the wallet…</translation>
    </message>
    <message>
        <source>Uzel, který zůstal po předchozím běhu peněženky, nelze ukončit.</source>
        <translation>The node left running by an earlier run of the wallet cannot be ended.</translation>
    </message>
    <message>
        <source>Tento uzel už běží v jiné spuštěné peněžence.</source>
        <translation>This node is already running in another running wallet.</translation>
    </message>
    <message>
        <source>Vlastní uzel je ověřený a synchronizovaný.</source>
        <translation>Your own node is verified and synchronised.</translation>
    </message>
    <message>
        <source>Podepsaný seznam uzlů nelze ověřit.</source>
        <translation>The signed node list cannot be verified.</translation>
    </message>
    <message>
        <source>Podpis vydavatele ZARN uzlu není platný.</source>
        <translation>The ZARN node publisher's signature is not valid.</translation>
    </message>
    <message>
        <source>Vydání uzlu není kompatibilní s touto ZARN sítí nebo by snížilo verzi.</source>
        <translation>The node release does not fit this ZARN network or would lower the version.</translation>
    </message>
    <message>
        <source>Platnost podepsaného seznamu uzlů vypršela. Nainstalovaný uzel zůstává zachován.</source>
        <translation>The signed node list has expired. The installed node is kept.</translation>
    </message>
    <message>
        <source>Pro tento systém zatím není ověřený balík uzlu.</source>
        <translation>There is no verified node package for this system yet.</translation>
    </message>
    <message>
        <source>Balík uzlu má neplatný název, velikost nebo kontrolní součet.</source>
        <translation>The node package has an invalid name, size or checksum.</translation>
    </message>
    <message>
        <source>Archiv uzlu má příliš mnoho souborů a složek.</source>
        <translation>The node archive has too many files and folders.</translation>
    </message>
    <message>
        <source>Soubor v archivu uzlu je příliš velký.</source>
        <translation>A file in the node archive is too large.</translation>
    </message>
    <message>
        <source>Soubory v archivu uzlu jsou dohromady příliš velké.</source>
        <translation>The files in the node archive are too large together.</translation>
    </message>
</context>
<context>
    <name>ZarnPeer</name>
    <message>
        <source>Místní uzel není spuštěn.</source>
        <translation>The local node is not running.</translation>
    </message>
    <message>
        <source>Ověřuji místní uzel a spojení s peery…</source>
        <translation>Verifying the local node and the connection to peers…</translation>
    </message>
    <message>
        <source>Sdílení uzlu je vypnuté.</source>
        <translation>Node sharing is off.</translation>
    </message>
    <message>
        <source>Port komunitního uzlu nelze otevřít.</source>
        <translation>The community node port cannot be opened.</translation>
    </message>
    <message>
        <source>Komunitní ZARN peer naslouchá na portu %1.</source>
        <translation>The community ZARN peer is listening on port %1.</translation>
    </message>
    <message>
        <source>Čekám na ověřitelného ZARN peera. Zkontroluj adresy a připojení.</source>
        <translation>Waiting for a verifiable ZARN peer. Check the addresses and the connection.</translation>
    </message>
    <message>
        <source>Ověřuji a stahuji celá HTP kola…</source>
        <translation>Verifying and downloading whole HTP rounds…</translation>
    </message>
    <message>
        <source>Místní řetězec je ověřený a aktuální.</source>
        <translation>The local chain is verified and up to date.</translation>
    </message>
    <message>
        <source>Odpověď překročila bezpečný limit.</source>
        <translation>The reply exceeded the safe limit.</translation>
    </message>
    <message>
        <source>Uzel neodpověděl včas nebo požadavek odmítl.</source>
        <translation>The node did not answer in time or refused the request.</translation>
    </message>
    <message>
        <source>Nesouhlasí identita záložního uzlu.</source>
        <translation>The fallback node's identity does not match.</translation>
    </message>
    <message>
        <source>Neplatná odpověď uzlu.</source>
        <translation>Invalid reply from the node.</translation>
    </message>
    <message>
        <source>Místní uzel není připojen.</source>
        <translation>The local node is not connected.</translation>
    </message>
    <message>
        <source>Peer má jinou síť, genesis nebo pravidla.</source>
        <translation>The peer has a different network, genesis or rules.</translation>
    </message>
    <message>
        <source>Místní uzel má jinou síť nebo pravidla.</source>
        <translation>The local node has a different network or rules.</translation>
    </message>
    <message>
        <source>Nesouhlasí genesis místního uzlu.</source>
        <translation>The local node's genesis does not match.</translation>
    </message>
    <message>
        <source>Místní hlavička není platná.</source>
        <translation>The local block header is not valid.</translation>
    </message>
    <message>
        <source>Společný předek není na hranici úplného HTP kola.</source>
        <translation>The common ancestor is not at the boundary of a complete HTP round.</translation>
    </message>
    <message>
        <source>Peer vrátil neúplné HTP kolo nebo změnil větev.</source>
        <translation>The peer returned an incomplete HTP round or changed its branch.</translation>
    </message>
    <message>
        <source>Větev překročila bezpečné okno 512 kol / 64 MiB.</source>
        <translation>The branch exceeded the safe window of 512 rounds / 64 MiB.</translation>
    </message>
    <message>
        <source>Peer změnil rozpracovanou větev.</source>
        <translation>The peer changed the branch being fetched.</translation>
    </message>
    <message>
        <source>Nesouhlasí potvrzení místního zápisu HTP kola.</source>
        <translation>The confirmation of the local HTP round write does not match.</translation>
    </message>
    <message>
        <source>Ověřuji HTP kola: %1 / %2 bloků.</source>
        <translation type="vanished">Verifying HTP rounds: %1 / %2 blocks.</translation>
    </message>
    <message>
        <source>Nezávisle ověřená práce nebo vrchol řetězce nesouhlasí.</source>
        <translation>The independently verified work or the chain tip does not match.</translation>
    </message>
    <message>
        <source>Zatím nedotázán.</source>
        <translation>Not asked yet.</translation>
    </message>
    <message>
        <source>Odpověděl platnou hlavičkou.</source>
        <translation>Answered with a valid block header.</translation>
    </message>
    <message>
        <source>Peer vrátil neplatnou hlavičku.</source>
        <translation>The peer returned an invalid block header.</translation>
    </message>
    <message>
        <source>Neplatná místní hlavička.</source>
        <translation>Invalid local block header.</translation>
    </message>
    <message>
        <source>Ověřuji HTP kola: místní uzel přijal %1 bloků.</source>
        <translation>Verifying HTP rounds: the local node accepted %1 blocks.</translation>
    </message>
    <message>
        <source>Místní ZARN uzel požadavek neověřil.</source>
        <translation>The local ZARN node did not confirm the request.</translation>
    </message>
</context>
</TS>