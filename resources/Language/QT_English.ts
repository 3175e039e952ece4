<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>CH_Map_Button</name>
    <message>
        <source>前左全频</source>
        <translation>FL-Full</translation>
    </message>
</context>
</TS>
