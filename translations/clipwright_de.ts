<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>cw::FormatTexts</name>
    <message>
        <source>3GP Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AVI Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MP4 Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MP3 Audio Only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mobile H263 High Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mobile H263 Standard Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mobile H263 Economy Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>High Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Optimal Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Standard Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Economy Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iPod Highest Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iPod Touch High Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iPod Touch Standard Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iPod Touch Economy Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iPod Classic High Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iPod Classic Standard Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iPod Classic Economy Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iPod Nano High Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iPod Nano Standard Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iPod Nano Economy Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mobile MP4 High Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mobile MP4 Standard Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mobile MP4 Balanced Quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mobile MP4 Economy Quality</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cw::PlayerStates</name>
    <message>
        <source>Play</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ready</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cw::TBatchNotice</name>
    <message numerus="yes">
        <source>%n file(s) converted (%1 with a warning), %2 failed.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) converted (%1 with a warning).</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) converted, %1 failed.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) converted.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cw::TInputListModel</name>
    <message>
        <source>Input File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cw::TPlayerPanel</name>
    <message>
        <source>Status:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Voice</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play or pause (Space, K)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left, Right: 1 s back or on; Shift+Left, Shift+Right: 10 s; comma, period: one picture back or on; Home, End: the first or the last picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cw::TQueueView</name>
    <message>
        <source>less than a minute left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>about %1 min left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>about %1 h %2 min left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paused.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading files…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 file is paused.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 file is being converted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 are paused.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 are being converted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was saved as %2, with a warning.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was saved as %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>paused, %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>paused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, done at %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Convert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cw::TfrmMain</name>
    <message>
        <source>Select Output Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output folder cannot be located in CD-ROM.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Getting Started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.Click &apos;Add...&apos; button to Add Files;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2.Click &apos;Convert&apos; button to start converting.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conversion finished</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RemoveAll</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Convert Again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Our Site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>News</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select format, presets and output path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Convert File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Convert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>We cannot read this file.This is not a valid file or its format is not currently supported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video/Audio Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading files…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clipwright did not close normally last time. Restore its list of files (%1), with their trims, tags and what was converted already?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These files are no longer there or can no longer be read, and were left out:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cw::TfrmSettings</name>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>_ (underline)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>. (dot)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, (comma)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>- (dash)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  (space)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open the output file folder after the conversion.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turn on the warning note after one conversion done.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Convert up to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>files at the same time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the Output Name format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name prefix:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name postfix:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Include original file name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Include the date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Separating char:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trim</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set End</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Length:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tags</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the Tags</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Artist:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Album:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Track #:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Year:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comment:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start the part to convert at the picture shown (I)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End the part to convert at the picture shown (O)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start of the part to convert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End of the part to convert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Length of the part to convert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (hh:mm:ss.mmm)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
