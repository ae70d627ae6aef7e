<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>ports</name>
    <message>
        <source>not present</source>
        <translation>見つからない</translation>
    </message>
    <message>
        <source>not a serial line</source>
        <translation>シリアル回線ではない</translation>
    </message>
    <message>
        <source>no permission</source>
        <translation>使用の許可がない</translation>
    </message>
    <message>
        <source>no permission: join group %1</source>
        <translation>使用の許可がない：グループ %1 に加わってください</translation>
    </message>
    <message>
        <source>no permission: you are in group %1, log out and in again</source>
        <translation>使用の許可がない：グループ %1 に加わったので、ログアウトしてログインし直してください</translation>
    </message>
    <message>
        <source>in use</source>
        <translation>使用中</translation>
    </message>
    <message>
        <source>in use by another program</source>
        <translation>ほかのプログラムが使用中</translation>
    </message>
    <message>
        <source>in use by %1</source>
        <translation>%1 が使用中</translation>
    </message>
    <message>
        <source>no device: %1</source>
        <translation>デバイスなし：%1</translation>
    </message>
    <message>
        <source>no ports-file line, built-in port or adapter has this number</source>
        <translation>この番号のポートファイルの行、内蔵ポート、アダプタがない</translation>
    </message>
    <message>
        <source>no such host</source>
        <translation>そのホストはない</translation>
    </message>
    <message>
        <source>no answer within 3 s (name lookup and connect)</source>
        <translation>3 秒以内に応答がない（名前の解決と接続）</translation>
    </message>
    <message>
        <source>the name could not be looked up just now (try again)</source>
        <translation>名前をいま解決できない（もう一度試してください）</translation>
    </message>
    <message>
        <source>not tcp:HOST:PORT</source>
        <translation>tcp:HOST:PORT の形ではない</translation>
    </message>
    <message>
        <source>the variable %1 cannot be used: %2</source>
        <translation>変数 %1 は使えない：%2</translation>
    </message>
    <message>
        <source>the path holds a control character</source>
        <translation>パスに制御文字がある</translation>
    </message>
    <message>
        <source>expected tcp:HOST:PORT</source>
        <translation>tcp:HOST:PORT の形でなければならない</translation>
    </message>
    <message>
        <source>the TCP port must be a number from 1 to 65535</source>
        <translation>TCP のポートは 1 から 65535 までの数でなければならない</translation>
    </message>
    <message>
        <source>the path must be absolute or tcp:HOST:PORT</source>
        <translation>パスは絶対パスか tcp:HOST:PORT でなければならない</translation>
    </message>
    <message>
        <source>the path is longer than %1 bytes</source>
        <translation>パスが %1 バイトより長い</translation>
    </message>
</context>
</TS>
