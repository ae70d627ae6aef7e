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
    <message>
        <source>the device is gone</source>
        <translation>デバイスがなくなった</translation>
    </message>
    <message>
        <source>the server cannot be reached</source>
        <translation>サーバーに届かない</translation>
    </message>
    <message>
        <source>the network to the server is down</source>
        <translation>サーバーへのネットワークが切れている</translation>
    </message>
    <message>
        <source>the server stopped answering (keep-alive probes or data unanswered)</source>
        <translation>サーバーが応答しなくなった（キープアライブやデータに応答がない）</translation>
    </message>
    <message>
        <source>the connection was aborted</source>
        <translation>接続が中断された</translation>
    </message>
    <message>
        <source>the connection is gone</source>
        <translation>接続がなくなった</translation>
    </message>
    <message>
        <source>the line hung up (adapter unplugged, or the far end closed)</source>
        <translation>回線が切れた（アダプタが抜かれたか、相手側が閉じた）</translation>
    </message>
    <message>
        <source>the far end closed the line</source>
        <translation>相手側が回線を閉じた</translation>
    </message>
    <message>
        <source>the server reset the connection</source>
        <translation>サーバーが接続をリセットした</translation>
    </message>
    <message>
        <source>the connection was shut down</source>
        <translation>接続が切断された</translation>
    </message>
    <message>
        <source>the server closed the connection</source>
        <translation>サーバーが接続を閉じた</translation>
    </message>
    <message>
        <source>nothing more is sent on this line</source>
        <translation>この回線にはこれ以上送信しない</translation>
    </message>
    <message>
        <source>not sent: %1</source>
        <translation>送信しなかった：%1</translation>
    </message>
</context>
<context>
    <name>qira</name>
    <message>
        <source>：＆ＲＥＳＥＴ</source>
        <translation>：＆ＲＥＳＥＴ</translation>
    </message>
    <message>
        <source>：＆ＵＮＥＷ＃</source>
        <translation>：＆ＵＮＥＷ＃</translation>
    </message>
    <message>
        <source>確認</source>
        <translation>確認</translation>
    </message>
    <message>
        <source>NEW 保存する</source>
        <translation>NEW 保存する</translation>
    </message>
    <message>
        <source>RESET&#x3000;復元する</source>
        <translation>RESET&#x3000;復元する</translation>
    </message>
    <message>
        <source>数字の部分を修正して入力してください</source>
        <translation>数字の部分を修正して入力してください</translation>
    </message>
    <message>
        <source>番号を入力してください</source>
        <translation>番号を入力してください</translation>
    </message>
    <message>
        <source>M天体</source>
        <translation>M天体</translation>
    </message>
    <message>
        <source>U天体</source>
        <translation>U天体</translation>
    </message>
    <message>
        <source>データを入力してください</source>
        <translation>データを入力してください</translation>
    </message>
    <message>
        <source>赤経&#x3000;基本定数</source>
        <translation>赤経&#x3000;基本定数</translation>
    </message>
    <message>
        <source>赤緯&#x3000;基本定数</source>
        <translation>赤緯&#x3000;基本定数</translation>
    </message>
    <message>
        <source>システム基本定数</source>
        <translation>システム基本定数</translation>
    </message>
    <message>
        <source>クリア</source>
        <translation>クリア</translation>
    </message>
    <message>
        <source>登録</source>
        <translation>登録</translation>
    </message>
    <message>
        <source>赤経&#x3000;登録</source>
        <translation>赤経&#x3000;登録</translation>
    </message>
    <message>
        <source>赤緯&#x3000;登録</source>
        <translation>赤緯&#x3000;登録</translation>
    </message>
    <message>
        <source>U天体全部クリアする</source>
        <translation>U天体全部クリアする</translation>
    </message>
    <message>
        <source>U天体全部を保存する</source>
        <translation>U天体全部を保存する</translation>
    </message>
    <message>
        <source>QIRA MV-30 バックラッシュ補正機能   フルステップ・パルス</source>
        <translation>QIRA MV-30 バックラッシュ補正機能   フルステップ・パルス</translation>
    </message>
    <message>
        <source>赤経バックラッシュ補正量</source>
        <translation>赤経バックラッシュ補正量</translation>
    </message>
    <message>
        <source>赤緯バックラッシュ補正量</source>
        <translation>赤緯バックラッシュ補正量</translation>
    </message>
    <message>
        <source>バックラッシュ設定後に実行してください。</source>
        <translation>バックラッシュ設定後に実行してください。</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>LX200コマンド</source>
        <translation>LX200コマンド</translation>
    </message>
    <message>
        <source>PXR 4.1 コマンド</source>
        <translation>PXR 4.1 コマンド</translation>
    </message>
    <message>
        <source>MV-30 コマンド</source>
        <translation>MV-30 コマンド</translation>
    </message>
    <message>
        <source>4800bps RS-233C通信速度</source>
        <translation>4800bps RS-233C通信速度</translation>
    </message>
    <message>
        <source>有効&#x3000;赤経モータ反転</source>
        <translation>有効&#x3000;赤経モータ反転</translation>
    </message>
    <message>
        <source>無効</source>
        <translation>無効</translation>
    </message>
    <message>
        <source>有効&#x3000;赤緯モータ反転</source>
        <translation>有効&#x3000;赤緯モータ反転</translation>
    </message>
    <message>
        <source>有効&#x3000;赤緯自動パワーダウン</source>
        <translation>有効&#x3000;赤緯自動パワーダウン</translation>
    </message>
    <message>
        <source>赤経&#x3000;恒星時駆動を停止する</source>
        <translation>赤経&#x3000;恒星時駆動を停止する</translation>
    </message>
    <message>
        <source>北半球</source>
        <translation>北半球</translation>
    </message>
    <message>
        <source>南半球</source>
        <translation>南半球</translation>
    </message>
    <message>
        <source>２秒&#x3000;コントロール継続時間&#x3000;</source>
        <translation>２秒&#x3000;コントロール継続時間&#x3000;</translation>
    </message>
    <message>
        <source>５秒</source>
        <translation>５秒</translation>
    </message>
    <message>
        <source>赤経モータパルス数</source>
        <translation>赤経モータパルス数</translation>
    </message>
    <message>
        <source>赤緯モータパルス数</source>
        <translation>赤緯モータパルス数</translation>
    </message>
    <message>
        <source>標準設定の状態に戻す</source>
        <translation>標準設定の状態に戻す</translation>
    </message>
    <message>
        <source>赤経</source>
        <translation>赤経</translation>
    </message>
    <message>
        <source>赤緯</source>
        <translation>赤緯</translation>
    </message>
    <message>
        <source>最高速スピード番号を確認する</source>
        <translation>最高速スピード番号を確認する</translation>
    </message>
    <message>
        <source>MV-70 スピードテーブル</source>
        <translation>MV-70 スピードテーブル</translation>
    </message>
    <message>
        <source>番号は10進数です</source>
        <translation>番号は10進数です</translation>
    </message>
    <message>
        <source>観測地&#x3000;経度</source>
        <translation>観測地&#x3000;経度</translation>
    </message>
    <message>
        <source>経度を入力してください</source>
        <translation>経度を入力してください</translation>
    </message>
    <message>
        <source>東経&#x3000;または&#x3000;360-西経</source>
        <translation>東経&#x3000;または&#x3000;360-西経</translation>
    </message>
    <message>
        <source>観測地&#x3000;緯度</source>
        <translation>観測地&#x3000;緯度</translation>
    </message>
    <message>
        <source>緯度を入力してください</source>
        <translation>緯度を入力してください</translation>
    </message>
    <message>
        <source>世界時との時差</source>
        <translation>世界時との時差</translation>
    </message>
    <message>
        <source>時差を入力してください</source>
        <translation>時差を入力してください</translation>
    </message>
    <message>
        <source>カレンダ</source>
        <translation>カレンダ</translation>
    </message>
    <message>
        <source>月/日/年を入力してください</source>
        <translation>月/日/年を入力してください</translation>
    </message>
    <message>
        <source>時刻</source>
        <translation>時刻</translation>
    </message>
    <message>
        <source>時：分：秒を入力してください</source>
        <translation>時：分：秒を入力してください</translation>
    </message>
    <message>
        <source>カレンダ&#x3000;時刻は&#x3000;星図ソフトCartes du Ciel&#x3000;から簡単に設定できます</source>
        <translation>カレンダ&#x3000;時刻は&#x3000;星図ソフトCartes du Ciel&#x3000;から簡単に設定できます</translation>
    </message>
    <message>
        <source>経度&#x3000;緯度&#x3000;時差&#x3000;を変更したら実行してください&#x3000;</source>
        <translation>経度&#x3000;緯度&#x3000;時差&#x3000;を変更したら実行してください&#x3000;</translation>
    </message>
    <message>
        <source>地方恒星時&#x3000;確認</source>
        <translation>地方恒星時&#x3000;確認</translation>
    </message>
    <message>
        <source>カレンダ&#x3000;時刻&#x3000;は保存されません</source>
        <translation>カレンダ&#x3000;時刻&#x3000;は保存されません</translation>
    </message>
    <message>
        <source>通信が開始されていない。</source>
        <translation>通信が開始されていない。</translation>
    </message>
    <message>
        <source>送信データ長が長すぎる。</source>
        <translation>送信データ長が長すぎる。</translation>
    </message>
    <message>
        <source>オープンエラー ErrorCode = %1</source>
        <translation>オープンエラー ErrorCode = %1</translation>
    </message>
    <message>
        <source>入出力エラー ErrorCode = %1</source>
        <translation>入出力エラー ErrorCode = %1</translation>
    </message>
    <message>
        <source>年月日設定</source>
        <translation>年月日設定</translation>
    </message>
    <message>
        <source>バージョンコマンド</source>
        <translation>バージョンコマンド</translation>
    </message>
    <message>
        <source>現在のシステム状態を保存する</source>
        <translation>現在のシステム状態を保存する</translation>
    </message>
    <message>
        <source>Slew 最高速</source>
        <translation>Slew 最高速</translation>
    </message>
    <message>
        <source>Find 高速 約30倍速</source>
        <translation>Find 高速 約30倍速</translation>
    </message>
    <message>
        <source>Cntr 低速 8倍速</source>
        <translation>Cntr 低速 8倍速</translation>
    </message>
    <message>
        <source>Guide ガイド 0.5倍速</source>
        <translation>Guide ガイド 0.5倍速</translation>
    </message>
    <message>
        <source>ノーマルキー</source>
        <translation>ノーマルキー</translation>
    </message>
    <message>
        <source>オルタネートキー</source>
        <translation>オルタネートキー</translation>
    </message>
    <message>
        <source>コマンドを入力してください</source>
        <translation>コマンドを入力してください</translation>
    </message>
    <message>
        <source>アンサ</source>
        <translation>アンサ</translation>
    </message>
    <message>
        <source>コマンド送信</source>
        <translation>コマンド送信</translation>
    </message>
</context>
</TS>
