<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>cw::FormatTexts</name>
    <message>
        <source>3GP Video</source>
        <translation>3GP-Video</translation>
    </message>
    <message>
        <source>AVI Video</source>
        <translation>AVI-Video</translation>
    </message>
    <message>
        <source>MP4 Video</source>
        <translation>MP4-Video</translation>
    </message>
    <message>
        <source>MP3 Audio Only</source>
        <translation>Nur MP3-Ton</translation>
    </message>
    <message>
        <source>Mobile H263 High Quality</source>
        <translation>Mobil H263, hohe Qualität</translation>
    </message>
    <message>
        <source>Mobile H263 Standard Quality</source>
        <translation>Mobil H263, Standardqualität</translation>
    </message>
    <message>
        <source>Mobile H263 Economy Quality</source>
        <translation>Mobil H263, platzsparende Qualität</translation>
    </message>
    <message>
        <source>High Quality</source>
        <translation>Hohe Qualität</translation>
    </message>
    <message>
        <source>Optimal Quality</source>
        <translation>Optimale Qualität</translation>
    </message>
    <message>
        <source>Standard Quality</source>
        <translation>Standardqualität</translation>
    </message>
    <message>
        <source>Economy Quality</source>
        <translation>Platzsparende Qualität</translation>
    </message>
    <message>
        <source>iPod Highest Quality</source>
        <translation>iPod, höchste Qualität</translation>
    </message>
    <message>
        <source>iPod Touch High Quality</source>
        <translation>iPod Touch, hohe Qualität</translation>
    </message>
    <message>
        <source>iPod Touch Standard Quality</source>
        <translation>iPod Touch, Standardqualität</translation>
    </message>
    <message>
        <source>iPod Touch Economy Quality</source>
        <translation>iPod Touch, platzsparende Qualität</translation>
    </message>
    <message>
        <source>iPod Classic High Quality</source>
        <translation>iPod Classic, hohe Qualität</translation>
    </message>
    <message>
        <source>iPod Classic Standard Quality</source>
        <translation>iPod Classic, Standardqualität</translation>
    </message>
    <message>
        <source>iPod Classic Economy Quality</source>
        <translation>iPod Classic, platzsparende Qualität</translation>
    </message>
    <message>
        <source>iPod Nano High Quality</source>
        <translation>iPod Nano, hohe Qualität</translation>
    </message>
    <message>
        <source>iPod Nano Standard Quality</source>
        <translation>iPod Nano, Standardqualität</translation>
    </message>
    <message>
        <source>iPod Nano Economy Quality</source>
        <translation>iPod Nano, platzsparende Qualität</translation>
    </message>
    <message>
        <source>Mobile MP4 High Quality</source>
        <translation>Mobil MP4, hohe Qualität</translation>
    </message>
    <message>
        <source>Mobile MP4 Standard Quality</source>
        <translation>Mobil MP4, Standardqualität</translation>
    </message>
    <message>
        <source>Mobile MP4 Balanced Quality</source>
        <translation>Mobil MP4, ausgewogene Qualität</translation>
    </message>
    <message>
        <source>Mobile MP4 Economy Quality</source>
        <translation>Mobil MP4, platzsparende Qualität</translation>
    </message>
</context>
<context>
    <name>cw::PlayerStates</name>
    <message>
        <source>Play</source>
        <translation>Läuft</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausiert</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>Einzelbild</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Ende</translation>
    </message>
</context>
<context>
    <name>cw::TBatchNotice</name>
    <message numerus="yes">
        <source>%n file(s) converted (%1 with a warning), %2 failed.</source>
        <translation>
            <numerusform>%n Datei umgewandelt (%1 mit Warnung), %2 fehlgeschlagen.</numerusform>
            <numerusform>%n Dateien umgewandelt (%1 mit Warnung), %2 fehlgeschlagen.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) converted (%1 with a warning).</source>
        <translation>
            <numerusform>%n Datei umgewandelt (%1 mit Warnung).</numerusform>
            <numerusform>%n Dateien umgewandelt (%1 mit Warnung).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) converted, %1 failed.</source>
        <translation>
            <numerusform>%n Datei umgewandelt, %1 fehlgeschlagen.</numerusform>
            <numerusform>%n Dateien umgewandelt, %1 fehlgeschlagen.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) converted.</source>
        <translation>
            <numerusform>%n Datei umgewandelt.</numerusform>
            <numerusform>%n Dateien umgewandelt.</numerusform>
        </translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ordner öffnen</translation>
    </message>
</context>
<context>
    <name>cw::TInputListModel</name>
    <message>
        <source>Input File</source>
        <translation>Eingabedatei</translation>
    </message>
    <message>
        <source>Total Time</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>File Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Reading...</source>
        <translation>Liest...</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Gestoppt</translation>
    </message>
    <message>
        <source>Starting</source>
        <translation>Startet</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Wartet</translation>
    </message>
</context>
<context>
    <name>cw::TPlayerPanel</name>
    <message>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Stumm</translation>
    </message>
    <message>
        <source>Voice</source>
        <translation>Ton</translation>
    </message>
    <message>
        <source>Play or pause (Space, K)</source>
        <translation>Abspielen oder anhalten (Leertaste, K)</translation>
    </message>
    <message>
        <source>Left, Right: 1 s back or on; Shift+Left, Shift+Right: 10 s; comma, period: one picture back or on; Home, End: the first or the last picture</source>
        <translation>Links, Rechts: 1 s zurück oder vor; Umschalt+Links, Umschalt+Rechts: 10 s; Komma, Punkt: ein Bild zurück oder vor; Pos1, Ende: erstes oder letztes Bild</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Abspielposition</translation>
    </message>
</context>
<context>
    <name>cw::TQueueView</name>
    <message>
        <source>less than a minute left</source>
        <translation>noch weniger als eine Minute</translation>
    </message>
    <message>
        <source>about %1 min left</source>
        <translation>noch etwa %1 min</translation>
    </message>
    <message>
        <source>about %1 h %2 min left</source>
        <translation>noch etwa %1 h %2 min</translation>
    </message>
    <message>
        <source>Paused.</source>
        <translation>Angehalten.</translation>
    </message>
    <message>
        <source>Reading files…</source>
        <translation>Dateien werden gelesen…</translation>
    </message>
    <message>
        <source>%1 file is paused.</source>
        <translation>Datei %1 ist angehalten.</translation>
    </message>
    <message>
        <source>%1 file is being converted.</source>
        <translation>Datei %1 wird umgewandelt.</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 und %2</translation>
    </message>
    <message>
        <source>%1 are paused.</source>
        <translation>%1 sind angehalten.</translation>
    </message>
    <message>
        <source>%1 are being converted.</source>
        <translation>%1 werden umgewandelt.</translation>
    </message>
    <message>
        <source>%1 was saved as %2, with a warning.</source>
        <translation>%1 wurde als %2 gespeichert, mit Warnung.</translation>
    </message>
    <message>
        <source>%1 was saved as %2.</source>
        <translation>%1 wurde als %2 gespeichert.</translation>
    </message>
    <message>
        <source>paused, %1</source>
        <translation>angehalten, %1</translation>
    </message>
    <message>
        <source>paused</source>
        <translation>angehalten</translation>
    </message>
    <message>
        <source>%1, done at %2</source>
        <translation>%1, fertig um %2</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>Umwandeln</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Stoppe...</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
</context>
<context>
    <name>cw::TfrmMain</name>
    <message>
        <source>Select Output Folder</source>
        <translation>Ausgabeordner wählen</translation>
    </message>
    <message>
        <source>Output folder cannot be located in CD-ROM.</source>
        <translation>Der Ausgabeordner darf nicht auf einer CD-ROM liegen.</translation>
    </message>
    <message>
        <source>Getting Started</source>
        <translation>Erste Schritte</translation>
    </message>
    <message>
        <source>1.Click &apos;Add...&apos; button to Add Files;</source>
        <translation>1. Mit „Hinzufügen...“ Dateien hinzufügen;</translation>
    </message>
    <message>
        <source>2.Click &apos;Convert&apos; button to start converting.</source>
        <translation>2. Mit „Umwandeln“ die Umwandlung starten.</translation>
    </message>
    <message>
        <source>Conversion finished</source>
        <translation>Umwandlung abgeschlossen</translation>
    </message>
    <message>
        <source>Add...</source>
        <translation>Hinzufügen...</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>RemoveAll</source>
        <translation>Alle entfernen</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Settings...</source>
        <translation>Einstellungen...</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Auswählen...</translation>
    </message>
    <message>
        <source>Convert Again</source>
        <translation>Erneut umwandeln</translation>
    </message>
    <message>
        <source>Our Site</source>
        <translation>Unsere Website</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>News</source>
        <translation>Neuigkeiten</translation>
    </message>
    <message>
        <source>Select format, presets and output path</source>
        <translation>Format, Voreinstellung und Ausgabeordner wählen</translation>
    </message>
    <message>
        <source>Convert File</source>
        <translation>Datei umwandeln</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>Umwandeln</translation>
    </message>
    <message>
        <source>We cannot read this file.This is not a valid file or its format is not currently supported.</source>
        <translation>Diese Datei kann nicht gelesen werden. Sie ist ungültig, oder ihr Format wird derzeit nicht unterstützt.</translation>
    </message>
    <message>
        <source>Video/Audio Files</source>
        <translation>Video- und Audiodateien</translation>
    </message>
    <message>
        <source>Video Files</source>
        <translation>Videodateien</translation>
    </message>
    <message>
        <source>Audio Files</source>
        <translation>Audiodateien</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>Reading files…</source>
        <translation>Dateien werden gelesen…</translation>
    </message>
    <message>
        <source>Clipwright did not close normally last time. Restore its list of files (%1), with their trims, tags and what was converted already?</source>
        <translation>Clipwright wurde beim letzten Mal nicht ordnungsgemäß beendet. Die Dateiliste (%1) samt Zuschnitten, Metadaten und bereits umgewandelten Dateien wiederherstellen?</translation>
    </message>
    <message>
        <source>These files are no longer there or can no longer be read, and were left out:</source>
        <translation>Diese Dateien sind nicht mehr vorhanden oder nicht mehr lesbar und wurden ausgelassen:</translation>
    </message>
    <message>
        <source>Contact us</source>
        <translation>Kontakt</translation>
    </message>
    <message>
        <source>Our site, email and news</source>
        <translation>Website, E-Mail und Neuigkeiten</translation>
    </message>
    <message>
        <source>Files to convert</source>
        <translation>Umzuwandelnde Dateien</translation>
    </message>
    <message>
        <source>Output format</source>
        <translation>Ausgabeformat</translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>Voreinstellung</translation>
    </message>
    <message>
        <source>Output folder</source>
        <translation>Ausgabeordner</translation>
    </message>
    <message>
        <source>Conversion progress</source>
        <translation>Fortschritt der Umwandlung</translation>
    </message>
</context>
<context>
    <name>cw::TfrmSettings</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>„%1“ ist keine gültige ganze Zahl</translation>
    </message>
    <message>
        <source>_ (underline)</source>
        <translation>_ (Unterstrich)</translation>
    </message>
    <message>
        <source>. (dot)</source>
        <translation>. (Punkt)</translation>
    </message>
    <message>
        <source>, (comma)</source>
        <translation>, (Komma)</translation>
    </message>
    <message>
        <source>- (dash)</source>
        <translation>- (Bindestrich)</translation>
    </message>
    <message>
        <source>  (space)</source>
        <translation>  (Leerzeichen)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Set the Options</source>
        <translation>Optionen festlegen</translation>
    </message>
    <message>
        <source>Open the output file folder after the conversion.</source>
        <translation>Nach der Umwandlung den Ausgabeordner öffnen.</translation>
    </message>
    <message>
        <source>Turn on the warning note after one conversion done.</source>
        <translation>Nach der Umwandlung einen Signalton abspielen.</translation>
    </message>
    <message>
        <source>Convert up to</source>
        <translation>Bis zu</translation>
    </message>
    <message>
        <source>files at the same time</source>
        <translation>Dateien gleichzeitig umwandeln</translation>
    </message>
    <message>
        <source>Output Name</source>
        <translation>Ausgabename</translation>
    </message>
    <message>
        <source>Set the Output Name format</source>
        <translation>Format des Ausgabenamens festlegen</translation>
    </message>
    <message>
        <source>Name prefix:</source>
        <translation>Namenspräfix:</translation>
    </message>
    <message>
        <source>Name postfix:</source>
        <translation>Namenssuffix:</translation>
    </message>
    <message>
        <source>Include original file name</source>
        <translation>Ursprünglichen Dateinamen einfügen</translation>
    </message>
    <message>
        <source>Include the date</source>
        <translation>Datum einfügen</translation>
    </message>
    <message>
        <source>Separating char:</source>
        <translation>Trennzeichen:</translation>
    </message>
    <message>
        <source>Trim</source>
        <translation>Schnitt</translation>
    </message>
    <message>
        <source>Set Start</source>
        <translation>Start setzen</translation>
    </message>
    <message>
        <source>Set End</source>
        <translation>Ende setzen</translation>
    </message>
    <message>
        <source>Length:</source>
        <translation>Länge:</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>Datei: %1</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Metadaten</translation>
    </message>
    <message>
        <source>Set the Tags</source>
        <translation>Metadaten festlegen</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>Titel:</translation>
    </message>
    <message>
        <source>Artist:</source>
        <translation>Interpret:</translation>
    </message>
    <message>
        <source>Album:</source>
        <translation>Album:</translation>
    </message>
    <message>
        <source>Track #:</source>
        <translation>Titelnummer:</translation>
    </message>
    <message>
        <source>Year:</source>
        <translation>Jahr:</translation>
    </message>
    <message>
        <source>Comment:</source>
        <translation>Kommentar:</translation>
    </message>
    <message>
        <source>Start the part to convert at the picture shown (I)</source>
        <translation>Den umzuwandelnden Abschnitt beim angezeigten Bild beginnen lassen (I)</translation>
    </message>
    <message>
        <source>End the part to convert at the picture shown (O)</source>
        <translation>Den umzuwandelnden Abschnitt beim angezeigten Bild enden lassen (O)</translation>
    </message>
    <message>
        <source>Start of the part to convert</source>
        <translation>Anfang des umzuwandelnden Abschnitts</translation>
    </message>
    <message>
        <source>End of the part to convert</source>
        <translation>Ende des umzuwandelnden Abschnitts</translation>
    </message>
    <message>
        <source>Length of the part to convert</source>
        <translation>Länge des umzuwandelnden Abschnitts</translation>
    </message>
    <message>
        <source>%1 (hh:mm:ss.mmm)</source>
        <translation>%1 (Format hh:mm:ss.mmm)</translation>
    </message>
    <message>
        <source>Settings pages</source>
        <translation>Einstellungsseiten</translation>
    </message>
    <message>
        <source>Files converted at the same time</source>
        <translation>Gleichzeitig umgewandelte Dateien</translation>
    </message>
</context>
</TS>
