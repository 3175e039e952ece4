<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AboutDlg</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>软件版本：</source>
        <translation>SoftWare version:</translation>
    </message>
    <message>
        <source>设备版本：</source>
        <translation>Device version:</translation>
    </message>
</context>
<context>
    <name>AdvDlg</name>
    <message>
        <source>高级</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>混音启动阀值：</source>
        <translation>Boot theshold:</translation>
    </message>
    <message>
        <source>主音量衰减值：</source>
        <translation>Attenuation:</translation>
    </message>
    <message>
        <source>混音释放时间：</source>
        <translation>Release time:</translation>
    </message>
    <message>
        <source>系统噪声门限：</source>
        <translation>Noise threshold:</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>OFF</translation>
    </message>
</context>
<context>
    <name>CH_Map_Button</name>
    <message>
        <source>空</source>
        <translation>NULL</translation>
    </message>
    <message>
        <source>前左高频</source>
        <translation>FL-Tweeter</translation>
    </message>
    <message>
        <source>前左中频</source>
        <translation>FL-Midrange</translation>
    </message>
    <message>
        <source>前左低频</source>
        <translation>FL-Woofer</translation>
    </message>
    <message>
        <source>前左中高</source>
        <translation>FL-M &amp;&amp; T</translation>
    </message>
    <message>
        <source>前左中低</source>
        <translation>FL-M &amp;&amp; WF</translation>
    </message>
    <message>
        <source>前左全频</source>
        <translation>FL-Full</translation>
    </message>
    <message>
        <source>前右高频</source>
        <translation>FR-Tweeter</translation>
    </message>
    <message>
        <source>前右中频</source>
        <translation>FR-Midrange</translation>
    </message>
    <message>
        <source>前右低频</source>
        <translation>FR-Woofer</translation>
    </message>
    <message>
        <source>前右中高</source>
        <translation>FR-M &amp;&amp; T</translation>
    </message>
    <message>
        <source>前右中低</source>
        <translation>FR-M &amp;&amp; WF</translation>
    </message>
    <message>
        <source>前右全频</source>
        <translation>FR-Full</translation>
    </message>
    <message>
        <source>后左高频</source>
        <translation>RL-Tweeter</translation>
    </message>
    <message>
        <source>后左低频</source>
        <translation>RL-Woofer</translation>
    </message>
    <message>
        <source>后左全频</source>
        <translation>RL-Full</translation>
    </message>
    <message>
        <source>后右高频</source>
        <translation>RR-Tweeter</translation>
    </message>
    <message>
        <source>后右低频</source>
        <translation>RR-Woofer</translation>
    </message>
    <message>
        <source>后右全频</source>
        <translation>RR-Full</translation>
    </message>
    <message>
        <source>中置高频</source>
        <translation>C-Tweeter</translation>
    </message>
    <message>
        <source>中置低频</source>
        <translation>C-Woofer</translation>
    </message>
    <message>
        <source>中置全频</source>
        <translation>C-Full</translation>
    </message>
    <message>
        <source>左超低</source>
        <translation>L-Subwoofer</translation>
    </message>
    <message>
        <source>右超低</source>
        <translation>R-Subwoofer</translation>
    </message>
    <message>
        <source>超低</source>
        <translation>Subwoofer</translation>
    </message>
    <message>
        <source>高频</source>
        <translation>Tweeter</translation>
    </message>
    <message>
        <source>中频</source>
        <translation>Midrange</translation>
    </message>
    <message>
        <source>低频</source>
        <translation>Woofer</translation>
    </message>
    <message>
        <source>中高频</source>
        <translation>Midrange Tweeter</translation>
    </message>
    <message>
        <source>中低频</source>
        <translation>Midrange Woofer</translation>
    </message>
    <message>
        <source>全频</source>
        <translation>Full</translation>
    </message>
    <message>
        <source>左</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>右</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>前置</source>
        <translation>Front</translation>
    </message>
    <message>
        <source>后置</source>
        <translation>Rear</translation>
    </message>
    <message>
        <source>中置</source>
        <translation>Center</translation>
    </message>
</context>
<context>
    <name>CH_OutRoute</name>
    <message>
        <source>关闭</source>
        <translation>OFF</translation>
    </message>
</context>
<context>
    <name>DataCommunication</name>
    <message>
        <source>擦除中...</source>
        <translation>Erase...</translation>
    </message>
    <message>
        <source>连接Usb</source>
        <translation>Connect Usb</translation>
    </message>
</context>
<context>
    <name>DefaultSourceDlg</name>
    <message>
        <source>开机默认音源</source>
        <translation>Boot default source</translation>
    </message>
    <message>
        <source>请选择开机默认音源：</source>
        <translation>Please select the default source for powering up:</translation>
    </message>
    <message>
        <source>高电平</source>
        <translation>Hi.Level</translation>
    </message>
    <message>
        <source>低电平</source>
        <translation>AUX</translation>
    </message>
    <message>
        <source>播放器</source>
        <translation>Player</translation>
    </message>
</context>
<context>
    <name>DelayArrowWidget</name>
    <message>
        <source>空</source>
        <translation>NULL</translation>
    </message>
    <message>
        <source>前左高频</source>
        <translation>FL-Tweeter</translation>
    </message>
    <message>
        <source>前左中频</source>
        <translation>FL-Midrange</translation>
    </message>
    <message>
        <source>前左低频</source>
        <translation>FL-Woofer</translation>
    </message>
    <message>
        <source>前左中高</source>
        <translation>FL-M &amp;&amp; T</translation>
    </message>
    <message>
        <source>前左中低</source>
        <translation>FL-M &amp;&amp; WF</translation>
    </message>
    <message>
        <source>前左全频</source>
        <translation>FL-Full</translation>
    </message>
    <message>
        <source>前右高频</source>
        <translation>FR-Tweeter</translation>
    </message>
    <message>
        <source>前右中频</source>
        <translation>FR-Midrange</translation>
    </message>
    <message>
        <source>前右低频</source>
        <translation>FR-Woofer</translation>
    </message>
    <message>
        <source>前右中高</source>
        <translation>FR-M &amp;&amp; T</translation>
    </message>
    <message>
        <source>前右中低</source>
        <translation>FR-M &amp;&amp; WF</translation>
    </message>
    <message>
        <source>前右全频</source>
        <translation>FR-Full</translation>
    </message>
    <message>
        <source>后左高频</source>
        <translation>RL-Tweeter</translation>
    </message>
    <message>
        <source>后左低频</source>
        <translation>RL-Woofer</translation>
    </message>
    <message>
        <source>后左全频</source>
        <translation>RL-Full</translation>
    </message>
    <message>
        <source>后右高频</source>
        <translation>RR-Tweeter</translation>
    </message>
    <message>
        <source>后右低频</source>
        <translation>RR-Woofer</translation>
    </message>
    <message>
        <source>后右全频</source>
        <translation>RR-Full</translation>
    </message>
    <message>
        <source>中置高频</source>
        <translation>C-Tweeter</translation>
    </message>
    <message>
        <source>中置低频</source>
        <translation>C-Woofer</translation>
    </message>
    <message>
        <source>中置全频</source>
        <translation>C-Full</translation>
    </message>
    <message>
        <source>左超低</source>
        <translation>L-Subwoofer</translation>
    </message>
    <message>
        <source>右超低</source>
        <translation>R-Subwoofer</translation>
    </message>
    <message>
        <source>超低</source>
        <translation>Subwoofer</translation>
    </message>
    <message>
        <source>后左中频</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>后右中频</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>左环绕</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>右环绕</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>后中置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>毫秒</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>厘米</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>英寸</source>
        <translation>inch</translation>
    </message>
</context>
<context>
    <name>DelayDlg</name>
    <message>
        <source>延时设置</source>
        <translation>TCR setting</translation>
    </message>
    <message>
        <source>延时</source>
        <translation>Delay </translation>
    </message>
    <message>
        <source>毫秒</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>厘米</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>英寸</source>
        <translation>inch</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>OFF</translation>
    </message>
</context>
<context>
    <name>DelayForm</name>
    <message>
        <source>厘米</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>毫秒</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>英寸</source>
        <translation>inch</translation>
    </message>
    <message>
        <source>延时：</source>
        <translation>Delay:</translation>
    </message>
</context>
<context>
    <name>DelayLinkButton</name>
    <message>
        <source>取消联调</source>
        <translation>Cancel Link</translation>
    </message>
    <message>
        <source>联调</source>
        <translation>Link</translation>
    </message>
</context>
<context>
    <name>EQFilter</name>
    <message>
        <source>关闭</source>
        <translation>OFF</translation>
    </message>
</context>
<context>
    <name>EncryPwd_Dlg</name>
    <message>
        <source>输入密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>输入密码恢复出厂设置</source>
        <translation>Enter password to restore factory settings</translation>
    </message>
    <message>
        <source>密码不能为空！</source>
        <translation>Password can not be blank!</translation>
    </message>
    <message>
        <source>请输入6位字符~</source>
        <translation>Please enter 6 characters~</translation>
    </message>
    <message>
        <source>密码错误！</source>
        <translation>wrong password!</translation>
    </message>
    <message>
        <source>未找到设备！</source>
        <translation>No devices found!</translation>
    </message>
</context>
<context>
    <name>HLP_Dlg</name>
    <message>
        <source>关闭</source>
        <translation>OFF</translation>
    </message>
    <message>
        <source>宁克-锐</source>
        <translation>Link-Ril</translation>
    </message>
    <message>
        <source>贝塞尔</source>
        <translation>Bessel</translation>
    </message>
    <message>
        <source>巴特沃斯</source>
        <translation>Butter-W</translation>
    </message>
    <message>
        <source>空</source>
        <translation>NULL</translation>
    </message>
    <message>
        <source>高通频率</source>
        <translation>Hi-P Freq</translation>
    </message>
    <message>
        <source>频率：</source>
        <translation>Freq:</translation>
    </message>
    <message>
        <source>类型：</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>高通类型</source>
        <translation>Hi-P Type</translation>
    </message>
    <message>
        <source>高通斜率</source>
        <translation>Hi-P Slope</translation>
    </message>
    <message>
        <source>斜率：</source>
        <translation>Slope:</translation>
    </message>
</context>
<context>
    <name>InputSourceDlg</name>
    <message>
        <source>音源</source>
        <translation>InputSource</translation>
    </message>
    <message>
        <source>高电平</source>
        <translation>Hi.Level</translation>
    </message>
    <message>
        <source>低电平</source>
        <translation>AUX</translation>
    </message>
    <message>
        <source>数字</source>
        <translation>SPDIF</translation>
    </message>
    <message>
        <source>蓝牙</source>
        <translation>Bluetooth</translation>
    </message>
    <message>
        <source>播放器</source>
        <translation>Player</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>OFF</translation>
    </message>
</context>
<context>
    <name>LoadDisplayDlg</name>
    <message>
        <source>数据加载中</source>
        <translation>Data processing</translation>
    </message>
</context>
<context>
    <name>MCUPresetDlg</name>
    <message>
        <source>预置</source>
        <translation>Preset</translation>
    </message>
    <message>
        <source>调用</source>
        <translation>Call</translation>
    </message>
    <message>
        <source>存储</source>
        <translation>Store</translation>
    </message>
</context>
<context>
    <name>MCUPreset_Load_Save_Dlg</name>
    <message>
        <source>注：鼠标右键可删除内置音效。</source>
        <translation>Note: The right mouse button can delete the preset.</translation>
    </message>
    <message>
        <source>预置</source>
        <translation>Preset</translation>
    </message>
    <message>
        <source>另存为机器预置场景</source>
        <translation>Save As Machine Preset</translation>
    </message>
    <message>
        <source>加载机器预置场景</source>
        <translation>Load Machine Preset</translation>
    </message>
    <message>
        <source>未连接设备！</source>
        <translation>Unconnected device!</translation>
    </message>
    <message>
        <source>是否删除第</source>
        <translation>Do you delete the </translation>
    </message>
    <message>
        <source>组预置场景？</source>
        <translation>preset scene?</translation>
    </message>
    <message>
        <source>未找到设备！</source>
        <translation>No devices found!</translation>
    </message>
</context>
<context>
    <name>MainGain_Dlg</name>
    <message>
        <source>主音量</source>
        <translation>Master Vol</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>OFF</translation>
    </message>
</context>
<context>
    <name>MixControl</name>
    <message>
        <source>高电平</source>
        <translation>Hi.Level</translation>
    </message>
    <message>
        <source>低电平</source>
        <translation>AUX</translation>
    </message>
    <message>
        <source>蓝牙左</source>
        <translation>BLE-L</translation>
    </message>
    <message>
        <source>蓝牙右</source>
        <translation>BLE-R</translation>
    </message>
</context>
<context>
    <name>MixInputDlg</name>
    <message>
        <source>混音&amp;混频设置</source>
        <translation>Mix &amp; mixing setting</translation>
    </message>
    <message>
        <source>混音混频</source>
        <translation>Mixer</translation>
    </message>
</context>
<context>
    <name>MixRouteWidget</name>
    <message>
        <source>模拟</source>
        <translation>Analog</translation>
    </message>
    <message>
        <source>蓝牙左</source>
        <translation>BLE-L</translation>
    </message>
    <message>
        <source>蓝牙右</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Msg_LinkCH_Dlg</name>
    <message>
        <source>联调</source>
        <translation>L/R Link</translation>
    </message>
    <message>
        <source>联调前需要同步左右通道的数据，前选择同步方式：</source>
        <translation>Need to synchronize the data transfer,please select sync mode:</translation>
    </message>
    <message>
        <source>从左复制到右</source>
        <translation>Copy from left to right</translation>
    </message>
    <message>
        <source>从右复制到左</source>
        <translation>Copy from right to left</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Yes</translation>
    </message>
</context>
<context>
    <name>NVQ370</name>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>联调</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>模拟</source>
        <translation>Analog</translation>
    </message>
    <message>
        <source>播放器</source>
        <translation>Player</translation>
    </message>
    <message>
        <source>蓝牙</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>选项</source>
        <translation>Option</translation>
    </message>
    <message>
        <source>锁定</source>
        <translation>Lock</translation>
    </message>
    <message>
        <source>毫秒</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>厘米</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>英寸</source>
        <translation>inch</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connect</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>混音</source>
        <translation>Mixer </translation>
    </message>
    <message>
        <source>锁定输出</source>
        <translation>Lock</translation>
    </message>
    <message>
        <source>已锁定输出</source>
        <translation>Locked</translation>
    </message>
    <message>
        <source>未找到设备！</source>
        <translation>No devices found!</translation>
    </message>
    <message>
        <source>固件更新失败</source>
        <translation>Firmware update failed</translation>
    </message>
    <message>
        <source>USB连接已断开！</source>
        <translation>USB disconnected! </translation>
    </message>
    <message>
        <source>固件更新完成！</source>
        <translation>Firmware update completed!</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>当前音效：</source>
        <translation>Now sound effects: </translation>
    </message>
    <message>
        <source>输出配置清空或恢复默认</source>
        <translation>The output map emptied or restore default</translation>
    </message>
    <message>
        <source>确认重置所有均衡？</source>
        <translation>Resetting the EQ will erase all settings. 
Do you want to continue?</translation>
    </message>
    <message>
        <source>是否直通所有均衡?</source>
        <translation>Disable EQ?</translation>
    </message>
    <message>
        <source>是否恢复所有均衡?</source>
        <translation>Enable EQ?</translation>
    </message>
    <message>
        <source>确认PEQ转GEQ模式？</source>
        <translation>Switch from P.EQ to G.EQ?
( All settings will be lost )</translation>
    </message>
    <message>
        <source>确认GEQ转PEQ模式？</source>
        <translation>Switch from G.EQ to P.EQ?
( All settings will be lost )</translation>
    </message>
    <message>
        <source>没有左右通道可以联调!</source>
        <translation>No link L&amp;R output!</translation>
    </message>
    <message>
        <source>是否解锁输出配置?</source>
        <translation>Whether unlocked output map?</translation>
    </message>
    <message>
        <source>所有输出配置为空，输出配置不能锁定。</source>
        <translation>All output map is empty, the output map could not be locked.</translation>
    </message>
    <message>
        <source>是否锁定输出配置?</source>
        <translation>Whether locking output map?</translation>
    </message>
</context>
<context>
    <name>NewDelayDlg</name>
    <message>
        <source>延时调节</source>
        <translation>Delay adjustment</translation>
    </message>
</context>
<context>
    <name>NoPowerFrom</name>
    <message>
        <source>请使用手机APP进行解锁</source>
        <translation>Please use the mobile app to unlock</translation>
    </message>
    <message>
        <source>型号：KRM-810XTP</source>
        <translation>Model:KRM-810XTP</translation>
    </message>
    <message>
        <source>USB断开倒计时：</source>
        <translation>USB disconnect countdown: </translation>
    </message>
    <message>
        <source>型号：</source>
        <translation>Model:</translation>
    </message>
</context>
<context>
    <name>NumSpin</name>
    <message>
        <source>Q值</source>
        <translation>Q </translation>
    </message>
    <message>
        <source>EQ频率</source>
        <translation>EQ Freq </translation>
    </message>
    <message>
        <source>EQ增益</source>
        <translation>EQ gain </translation>
    </message>
    <message>
        <source>通道音量</source>
        <translation>Channel volume </translation>
    </message>
    <message>
        <source>延时</source>
        <translation>Delay </translation>
    </message>
    <message>
        <source>高低通频率</source>
        <translation>HL-Freq </translation>
    </message>
    <message>
        <source>主音量</source>
        <translation>Master volume </translation>
    </message>
    <message>
        <source>混音</source>
        <translation>Mixer </translation>
    </message>
    <message>
        <source>低音相位</source>
        <translation>Bass phase</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Pos数据错误：</source>
        <translation>Pos data error:</translation>
    </message>
</context>
<context>
    <name>OptionsMenuBtn</name>
    <message>
        <source>English</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>固件更新</source>
        <translation>Firmware update</translation>
    </message>
    <message>
        <source>恢复出厂设置</source>
        <translation>Restore factory settings</translation>
    </message>
    <message>
        <source>开机默认音源</source>
        <translation>Boot default source</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>是否恢复出厂设置？</source>
        <translation>Are factory settings restored?</translation>
    </message>
    <message>
        <source>未找到设备！</source>
        <translation>No devices found!</translation>
    </message>
</context>
<context>
    <name>PresetFileBtn</name>
    <message>
        <source>加载 电脑上场景文件</source>
        <translation>Load PC Preset</translation>
    </message>
    <message>
        <source>另存为 电脑上场景文件</source>
        <translation>Save As PC Preset</translation>
    </message>
    <message>
        <source>加载 整机场景</source>
        <translation>Load All Presets</translation>
    </message>
    <message>
        <source>保存 整机场景</source>
        <translation>Save All Presets</translation>
    </message>
    <message>
        <source>加载 机器预置场景</source>
        <translation>Load Machine Preset</translation>
    </message>
    <message>
        <source>另存为 机器预置场景</source>
        <translation>Save As Machine Preset</translation>
    </message>
    <message>
        <source>删除 机器预置场景</source>
        <translation>Delete Machine Preset</translation>
    </message>
    <message>
        <source>打开电脑上的场景文件</source>
        <translation>Load PC Preset</translation>
    </message>
    <message>
        <source>打开电脑上整机场景</source>
        <translation>Load PC Preset</translation>
    </message>
    <message>
        <source>另存为电脑上的场景文件</source>
        <translation>Save As PC Preset</translation>
    </message>
    <message>
        <source>保存整机场景</source>
        <translation>Save All Presets</translation>
    </message>
    <message>
        <source>场景文件错误！</source>
        <translation>Preset error!</translation>
    </message>
    <message>
        <source>加载整机场景错误！</source>
        <translation>Load All Presets Error!</translation>
    </message>
    <message>
        <source>保存场景成功！</source>
        <translation>Save As PC Preset Success!</translation>
    </message>
    <message>
        <source>另存为电脑上场景保存错误！</source>
        <translation>Save As PC Preset error!</translation>
    </message>
    <message>
        <source>保存整机场景成功！</source>
        <translation>Save All Presets Success!</translation>
    </message>
    <message>
        <source>保存整机场景错误！</source>
        <translation>Save All Presets Error!</translation>
    </message>
    <message>
        <source>系统</source>
        <translation>System</translation>
    </message>
    <message>
        <source>机器预置%1 CH%2</source>
        <translation>Machine Preset %1 CH%2</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1，即 %2</source>
        <translation>%1, that is %2</translation>
    </message>
    <message>
        <source>%1，不高于低通频率</source>
        <translation>%1, not above the low-pass</translation>
    </message>
    <message>
        <source>%1，不低于高通频率</source>
        <translation>%1, not below the high-pass</translation>
    </message>
    <message>
        <source>%1 %2：%3（允许 %4）</source>
        <translation>%1 %2: %3 (allowed %4)</translation>
    </message>
    <message>
        <source>%1 %2：%3（须不高于低通频率，而低通频率 %4 在 %5 之外）</source>
        <translation>%1 %2: %3 (must not be above the low-pass frequency, which is %4, outside %5)</translation>
    </message>
    <message>
        <source>%1 %2：%3（须不低于高通频率，而高通频率 %4 在 %5 之外）</source>
        <translation>%1 %2: %3 (must not be below the high-pass frequency, which is %4, outside %5)</translation>
    </message>
    <message>
        <source>所选的不是普通文件</source>
        <translation>This is not a regular file</translation>
    </message>
    <message>
        <source>无法读取文件：%1</source>
        <translation>The file could not be read: %1</translation>
    </message>
    <message>
        <source>文件过大：超过 %1 MB</source>
        <translation>The file is too large: over %1 MB</translation>
    </message>
    <message>
        <source>文件是空的</source>
        <translation>The file is empty</translation>
    </message>
    <message>
        <source>文件中没有可读的场景文本</source>
        <translation>The file holds no readable preset text</translation>
    </message>
    <message>
        <source>文件不完整：结尾被截掉了</source>
        <translation>The file was cut short: its end is missing</translation>
    </message>
    <message>
        <source>这是单个场景文件，请用“加载 电脑上场景文件”</source>
        <translation>This is a single preset file: use &quot;Load PC Preset&quot;</translation>
    </message>
    <message>
        <source>这是整机场景文件，请用“加载 整机场景”</source>
        <translation>This is a complete-device file: use &quot;Load All Presets&quot;</translation>
    </message>
    <message>
        <source>文件类型不明：“%1”</source>
        <translation>Unknown file type: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>这是其他产品的文件：“%1”，不是“%2”</source>
        <translation>Another product&apos;s file: %1, not %2</translation>
    </message>
    <message>
        <source>这是其他客户的文件：客户代码“%1”，不是“%2”</source>
        <translation>Another client&apos;s file: client code %1, not %2</translation>
    </message>
    <message>
        <source>文件中的场景数据缺失或不完整</source>
        <translation>The preset data in the file is missing or incomplete</translation>
    </message>
    <message>
        <source>无法写入文件：%1</source>
        <translation>The file could not be written: %1</translation>
    </message>
    <message>
        <source>加载没有完成：设备可能只收到文件的一部分，其输出仍因传送而静音</source>
        <translation>The load did not finish: the device may hold part of the file, its output still muted by the transfer</translation>
    </message>
    <message>
        <source>没有写入文件</source>
        <translation>No file was written</translation>
    </message>
    <message>
        <source>文件没有加载，什么也没有改变</source>
        <translation>The file was not loaded; nothing changed</translation>
    </message>
    <message>
        <source>未连接设备，无法读取机器预置</source>
        <translation>No device linked: the machine presets cannot be read</translation>
    </message>
</context>
<context>
    <name>QCustomProgressbar</name>
    <message>
        <source>数据处理中</source>
        <translation>Data processing</translation>
    </message>
</context>
<context>
    <name>QMsgBox</name>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Tips</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>固件更新失败</source>
        <translation>Firmware update failed</translation>
    </message>
    <message>
        <source>固件更新成功</source>
        <translation>Firmware update completed</translation>
    </message>
    <message>
        <source>USB连接已断开</source>
        <translation>USB disconnected! </translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>忽略</source>
        <translation>Ignore</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
</context>
<context>
    <name>SaveDlg</name>
    <message>
        <source>请输入场景名</source>
        <translation>Please enter the preset name</translation>
    </message>
    <message>
        <source>序号:</source>
        <translation>No.:</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Store</translation>
    </message>
    <message>
        <source>名称不能为空！</source>
        <translation>The name cannot be empty! </translation>
    </message>
    <message>
        <source>字符长度错误！</source>
        <translation>Character Length Error!</translation>
    </message>
</context>
<context>
    <name>UpgradeDlg</name>
    <message>
        <source>文件不存在！</source>
        <translation>file does not exist!</translation>
    </message>
    <message>
        <source>更新固件错误!</source>
        <translation>Update firmware error!</translation>
    </message>
    <message>
        <source>固件更新</source>
        <translation>Firmware update</translation>
    </message>
    <message>
        <source>请选择固件文件</source>
        <translation>Please select the firmware file</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>没有连接可以打开！</source>
        <translation>No connection can be opened!</translation>
    </message>
    <message>
        <source>固件文件过大！</source>
        <translation>The firmware file is too large!</translation>
    </message>
    <message>
        <source>固件文件中的映像不完整！</source>
        <translation>An image in the firmware file is incomplete!</translation>
    </message>
</context>
<context>
    <name>UpgradeProcessDlg</name>
    <message>
        <source>固件升级中，请勿关闭</source>
        <translation>Do not close during firmware upgrade</translation>
    </message>
    <message>
        <source>固件升级中，请勿关闭！</source>
        <translation>Do not close during firmware upgrade!</translation>
    </message>
    <message>
        <source>固件更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件更新中，禁止关闭进度窗口···</source>
        <translation>In the firmware update, it is forbidden to close the progress window···</translation>
    </message>
    <message>
        <source>固件升级中，当前进度：%1</source>
        <translation>Firmware is being updated : %1</translation>
    </message>
</context>
<context>
    <name>ValueRanges</name>
    <message>
        <source>EQ 第%1段 频率</source>
        <translation>EQ band %1 frequency</translation>
    </message>
    <message>
        <source>EQ 第%1段 增益</source>
        <translation>EQ band %1 gain</translation>
    </message>
    <message>
        <source>EQ 第%1段 带宽</source>
        <translation>EQ band %1 bandwidth</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>mute</translation>
    </message>
    <message>
        <source>相位</source>
        <translation>phase</translation>
    </message>
    <message>
        <source>增益</source>
        <translation>gain</translation>
    </message>
    <message>
        <source>延时</source>
        <translation>delay</translation>
    </message>
    <message>
        <source>EQ 模式</source>
        <translation>EQ mode</translation>
    </message>
    <message>
        <source>高通频率</source>
        <translation>high-pass frequency</translation>
    </message>
    <message>
        <source>高通类型</source>
        <translation>high-pass type</translation>
    </message>
    <message>
        <source>高通斜率</source>
        <translation>high-pass slope</translation>
    </message>
    <message>
        <source>低通频率</source>
        <translation>low-pass frequency</translation>
    </message>
    <message>
        <source>低通类型</source>
        <translation>low-pass type</translation>
    </message>
    <message>
        <source>低通斜率</source>
        <translation>low-pass slope</translation>
    </message>
    <message>
        <source>混音 输入%1</source>
        <translation>mixer input %1</translation>
    </message>
    <message>
        <source>音源</source>
        <translation>input source</translation>
    </message>
    <message>
        <source>声音开关</source>
        <translation>sound on</translation>
    </message>
    <message>
        <source>CH%1 扬声器类型</source>
        <translation>CH%1 speaker type</translation>
    </message>
    <message>
        <source>当前机器预置</source>
        <translation>current machine preset</translation>
    </message>
    <message>
        <source>开机默认音源</source>
        <translation>boot source</translation>
    </message>
    <message>
        <source>%1 主音量</source>
        <translation>%1 master volume</translation>
    </message>
    <message>
        <source>主音量 字节%1（不属于任何音源）</source>
        <translation>master volume byte %1 (no source)</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>OFF</translation>
    </message>
</context>
</TS>
