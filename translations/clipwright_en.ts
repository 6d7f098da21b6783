<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>cw::TBatchNotice</name>
    <message numerus="yes">
        <source>%n file(s) converted (%1 with a warning), %2 failed.</source>
        <translation>
            <numerusform>%n file converted (%1 with a warning), %2 failed.</numerusform>
            <numerusform>%n files converted (%1 with a warning), %2 failed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) converted (%1 with a warning).</source>
        <translation>
            <numerusform>%n file converted (%1 with a warning).</numerusform>
            <numerusform>%n files converted (%1 with a warning).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) converted, %1 failed.</source>
        <translation>
            <numerusform>%n file converted, %1 failed.</numerusform>
            <numerusform>%n files converted, %1 failed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) converted.</source>
        <translation>
            <numerusform>%n file converted.</numerusform>
            <numerusform>%n files converted.</numerusform>
        </translation>
    </message>
</context>
</TS>
