<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>ports</name>
    <message>
        <source>not present</source>
        <translation>not present</translation>
    </message>
    <message>
        <source>not a serial line</source>
        <translation>not a serial line</translation>
    </message>
    <message>
        <source>no permission</source>
        <translation>no permission</translation>
    </message>
    <message>
        <source>no permission: join group %1</source>
        <translation>no permission: join group %1</translation>
    </message>
    <message>
        <source>no permission: you are in group %1, log out and in again</source>
        <translation>no permission: you are in group %1, log out and in again</translation>
    </message>
    <message>
        <source>in use</source>
        <translation>in use</translation>
    </message>
    <message>
        <source>in use by another program</source>
        <translation>in use by another program</translation>
    </message>
    <message>
        <source>in use by %1</source>
        <translation>in use by %1</translation>
    </message>
    <message>
        <source>no device: %1</source>
        <translation>no device: %1</translation>
    </message>
    <message>
        <source>no ports-file line, built-in port or adapter has this number</source>
        <translation>no ports-file line, built-in port or adapter has this number</translation>
    </message>
    <message>
        <source>no such host</source>
        <translation>no such host</translation>
    </message>
    <message>
        <source>no answer within 3 s (name lookup and connect)</source>
        <translation>no answer within 3 s (name lookup and connect)</translation>
    </message>
    <message>
        <source>the name could not be looked up just now (try again)</source>
        <translation>the name could not be looked up just now (try again)</translation>
    </message>
    <message>
        <source>not tcp:HOST:PORT</source>
        <translation>not tcp:HOST:PORT</translation>
    </message>
    <message>
        <source>the variable %1 cannot be used: %2</source>
        <translation>the variable %1 cannot be used: %2</translation>
    </message>
    <message>
        <source>the path holds a control character</source>
        <translation>the path holds a control character</translation>
    </message>
    <message>
        <source>expected tcp:HOST:PORT</source>
        <translation>expected tcp:HOST:PORT</translation>
    </message>
    <message>
        <source>the TCP port must be a number from 1 to 65535</source>
        <translation>the TCP port must be a number from 1 to 65535</translation>
    </message>
    <message>
        <source>the path must be absolute or tcp:HOST:PORT</source>
        <translation>the path must be absolute or tcp:HOST:PORT</translation>
    </message>
    <message>
        <source>the path is longer than %1 bytes</source>
        <translation>the path is longer than %1 bytes</translation>
    </message>
    <message>
        <source>the device is gone</source>
        <translation>the device is gone</translation>
    </message>
    <message>
        <source>the server cannot be reached</source>
        <translation>the server cannot be reached</translation>
    </message>
    <message>
        <source>the network to the server is down</source>
        <translation>the network to the server is down</translation>
    </message>
    <message>
        <source>the server stopped answering (keep-alive probes or data unanswered)</source>
        <translation>the server stopped answering (keep-alive probes or data unanswered)</translation>
    </message>
    <message>
        <source>the connection was aborted</source>
        <translation>the connection was aborted</translation>
    </message>
    <message>
        <source>the connection is gone</source>
        <translation>the connection is gone</translation>
    </message>
    <message>
        <source>the line hung up (adapter unplugged, or the far end closed)</source>
        <translation>the line hung up (adapter unplugged, or the far end closed)</translation>
    </message>
    <message>
        <source>the far end closed the line</source>
        <translation>the far end closed the line</translation>
    </message>
    <message>
        <source>the server reset the connection</source>
        <translation>the server reset the connection</translation>
    </message>
    <message>
        <source>the connection was shut down</source>
        <translation>the connection was shut down</translation>
    </message>
    <message>
        <source>the server closed the connection</source>
        <translation>the server closed the connection</translation>
    </message>
    <message>
        <source>nothing more is sent on this line</source>
        <translation>nothing more is sent on this line</translation>
    </message>
    <message>
        <source>not sent: %1</source>
        <translation>not sent: %1</translation>
    </message>
</context>
<context>
    <name>qira</name>
    <message>
        <source>：＆ＲＥＳＥＴ</source>
        <translation>:&amp;&amp;RESET</translation>
    </message>
    <message>
        <source>：＆ＵＮＥＷ＃</source>
        <translation>:&amp;&amp;UNEW#</translation>
    </message>
    <message>
        <source>確認</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>NEW 保存する</source>
        <translation>NEW: save</translation>
    </message>
    <message>
        <source>RESET&#x3000;復元する</source>
        <translation>RESET: restore</translation>
    </message>
    <message>
        <source>数字の部分を修正して入力してください</source>
        <translation>Edit the digits, then send</translation>
    </message>
    <message>
        <source>番号を入力してください</source>
        <translation>Enter a number</translation>
    </message>
    <message>
        <source>M天体</source>
        <translation>Messier</translation>
    </message>
    <message>
        <source>U天体</source>
        <translation>User</translation>
    </message>
    <message>
        <source>データを入力してください</source>
        <translation>Enter the data</translation>
    </message>
    <message>
        <source>赤経&#x3000;基本定数</source>
        <translation>RA base constant</translation>
    </message>
    <message>
        <source>赤緯&#x3000;基本定数</source>
        <translation>DEC base constant</translation>
    </message>
    <message>
        <source>システム基本定数</source>
        <translation>System base constants</translation>
    </message>
    <message>
        <source>クリア</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>登録</source>
        <translation>Store</translation>
    </message>
    <message>
        <source>赤経&#x3000;登録</source>
        <translation>Store RA</translation>
    </message>
    <message>
        <source>赤緯&#x3000;登録</source>
        <translation>Store DEC</translation>
    </message>
    <message>
        <source>U天体全部クリアする</source>
        <translation>Clear all U objects</translation>
    </message>
    <message>
        <source>U天体全部を保存する</source>
        <translation>Save all U objects</translation>
    </message>
    <message>
        <source>QIRA MV-30 バックラッシュ補正機能   フルステップ・パルス</source>
        <translation>QIRA MV-30 backlash compensation   full-step pulses</translation>
    </message>
    <message>
        <source>赤経バックラッシュ補正量</source>
        <translation>RA backlash compensation</translation>
    </message>
    <message>
        <source>赤緯バックラッシュ補正量</source>
        <translation>DEC backlash compensation</translation>
    </message>
    <message>
        <source>バックラッシュ設定後に実行してください。</source>
        <translation>Run this after setting the backlash.</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>LX200コマンド</source>
        <translation>LX200 commands</translation>
    </message>
    <message>
        <source>PXR 4.1 コマンド</source>
        <translation>PXR 4.1 commands</translation>
    </message>
    <message>
        <source>MV-30 コマンド</source>
        <translation>MV-30 commands</translation>
    </message>
    <message>
        <source>4800bps RS-233C通信速度</source>
        <translation>4800bps line speed</translation>
    </message>
    <message>
        <source>有効&#x3000;赤経モータ反転</source>
        <translation>On: reverse RA motor</translation>
    </message>
    <message>
        <source>無効</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>有効&#x3000;赤緯モータ反転</source>
        <translation>On: reverse DEC motor</translation>
    </message>
    <message>
        <source>有効&#x3000;赤緯自動パワーダウン</source>
        <translation>On: DEC auto power-down</translation>
    </message>
    <message>
        <source>赤経&#x3000;恒星時駆動を停止する</source>
        <translation>RA: stop sidereal drive</translation>
    </message>
    <message>
        <source>北半球</source>
        <translation>Northern hemisphere</translation>
    </message>
    <message>
        <source>南半球</source>
        <translation>Southern hemisphere</translation>
    </message>
    <message>
        <source>２秒&#x3000;コントロール継続時間&#x3000;</source>
        <translation>2 s control duration</translation>
    </message>
    <message>
        <source>５秒</source>
        <translation>5 s</translation>
    </message>
    <message>
        <source>赤経モータパルス数</source>
        <translation>RA motor pulses</translation>
    </message>
    <message>
        <source>赤緯モータパルス数</source>
        <translation>DEC motor pulses</translation>
    </message>
    <message>
        <source>標準設定の状態に戻す</source>
        <translation>Back to standard settings</translation>
    </message>
    <message>
        <source>赤経</source>
        <translation>RA</translation>
    </message>
    <message>
        <source>赤緯</source>
        <translation>DEC</translation>
    </message>
    <message>
        <source>最高速スピード番号を確認する</source>
        <translation>Query the top speed number</translation>
    </message>
    <message>
        <source>MV-70 スピードテーブル</source>
        <translation>MV-70 speed table</translation>
    </message>
    <message>
        <source>番号は10進数です</source>
        <translation>Numbers are decimal</translation>
    </message>
    <message>
        <source>観測地&#x3000;経度</source>
        <translation>Site longitude</translation>
    </message>
    <message>
        <source>経度を入力してください</source>
        <translation>Enter the longitude</translation>
    </message>
    <message>
        <source>東経&#x3000;または&#x3000;360-西経</source>
        <translation>East, or 360 - west</translation>
    </message>
    <message>
        <source>観測地&#x3000;緯度</source>
        <translation>Site latitude</translation>
    </message>
    <message>
        <source>緯度を入力してください</source>
        <translation>Enter the latitude</translation>
    </message>
    <message>
        <source>世界時との時差</source>
        <translation>Offset from UT</translation>
    </message>
    <message>
        <source>時差を入力してください</source>
        <translation>Enter the offset</translation>
    </message>
    <message>
        <source>カレンダ</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>月/日/年を入力してください</source>
        <translation>Enter month/day/year</translation>
    </message>
    <message>
        <source>時刻</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>時：分：秒を入力してください</source>
        <translation>Enter hour:minute:second</translation>
    </message>
    <message>
        <source>カレンダ&#x3000;時刻は&#x3000;星図ソフトCartes du Ciel&#x3000;から簡単に設定できます</source>
        <translation>Date and time are easily set from the planetarium program Cartes du Ciel</translation>
    </message>
    <message>
        <source>経度&#x3000;緯度&#x3000;時差&#x3000;を変更したら実行してください&#x3000;</source>
        <translation>Run this after changing longitude, latitude or offset</translation>
    </message>
    <message>
        <source>地方恒星時&#x3000;確認</source>
        <translation>Local sidereal time: query</translation>
    </message>
    <message>
        <source>カレンダ&#x3000;時刻&#x3000;は保存されません</source>
        <translation>Date and time are not saved</translation>
    </message>
    <message>
        <source>年月日設定</source>
        <translation>Set date</translation>
    </message>
    <message>
        <source>バージョンコマンド</source>
        <translation>Version command</translation>
    </message>
    <message>
        <source>現在のシステム状態を保存する</source>
        <translation>Save the current system state</translation>
    </message>
    <message>
        <source>Slew 最高速</source>
        <translation>Slew fastest</translation>
    </message>
    <message>
        <source>Find 高速 約30倍速</source>
        <translation>Find fast, about 30x</translation>
    </message>
    <message>
        <source>Cntr 低速 8倍速</source>
        <translation>Cntr slow, 8x</translation>
    </message>
    <message>
        <source>Guide ガイド 0.5倍速</source>
        <translation>Guide, 0.5x</translation>
    </message>
    <message>
        <source>ノーマルキー</source>
        <translation>Normal keys</translation>
    </message>
    <message>
        <source>オルタネートキー</source>
        <translation>Alternate keys</translation>
    </message>
    <message>
        <source>コマンドを入力してください</source>
        <translation>Enter a command</translation>
    </message>
    <message>
        <source>アンサ</source>
        <translation>Reply</translation>
    </message>
    <message>
        <source>コマンド送信</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>通信が開始されていない。</source>
        <translation>Communication has not been started</translation>
    </message>
    <message>
        <source>送信データ長が長すぎる。</source>
        <translation>The command is too long to send</translation>
    </message>
    <message>
        <source>オープンエラー ErrorCode = %1</source>
        <translation>Open error ErrorCode = %1</translation>
    </message>
    <message>
        <source>入出力エラー ErrorCode = %1</source>
        <translation>I/O error ErrorCode = %1</translation>
    </message>
</context>
</TS>
